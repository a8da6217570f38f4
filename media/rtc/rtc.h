#pragma once

// The media layer's public surface in one include: the files beside this one
// are what it offers (with message.h and media_util.h, which its types use);
// the layer's workings live in the folders (sdp/, rtp/, ice/, dtls/, net/,
// pc/).
//
// Naming: the classes offered here name their data members mName (mMid,
// mClock, mMutex), the style of the interface they keep; everything behind
// them, in namespace rtc::impl and the folders, names them name_ as the rest
// of the program does.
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
