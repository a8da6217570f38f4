#pragma once

// The media layer's public surface in one include.
#include "media/rtc/candidate.h"
#include "media/rtc/configuration.h"
#include "media/rtc/description.h"
#include "media/rtc/global.h"
#include "media/rtc/media_handler.h"
#include "media/rtc/net/websocket.h"
#include "media/rtc/peer_connection.h"
#include "media/rtc/pli_handler.h"
#include "media/rtc/rtcp_nack_responder.h"
#include "media/rtc/rtcp_receiving_session.h"
#include "media/rtc/rtcp_sr_reporter.h"
#include "media/rtc/rtp_packetizer.h"
#include "media/rtc/track.h"
