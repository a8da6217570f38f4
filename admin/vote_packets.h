// The room's vote packets: a question to the room, the answers that go back
// to the asker, and the tally sent to the room as a result. Texts are UTF-16
// here and UTF-8 on the wire; fields are separated by "^;".
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace app {

constexpr std::size_t kVoteQuestionMax = 200;
constexpr std::size_t kVoteOptionMax = 50;

using VoteOptions = std::array<std::wstring, 3>;
using VoteCounts = std::array<std::int32_t, 3>;

// Every character a question or an option may hold (169 of them): neither
// separator, no markup or quote characters, no line break.
const std::wstring& voteAllowedChars();
// The position of the first character of `text` that is not allowed;
// npos when there is none.
std::size_t refusedVoteChar(const std::wstring& text);
// A question is sendable with more than 4 characters and three options.
bool voteCanSend(const std::wstring& question, const VoteOptions& options);

std::wstring buildVoteQuestion(const std::string& askerId, bool adminsOnly, const std::wstring& question,
                               const VoteOptions& options);
std::wstring buildVoteResult(const std::string& askerId, const std::wstring& question,
                             const VoteOptions& options, const VoteCounts& counts);
// "VTRTA", "VTRTB" or "VTRTC" for choice 0, 1 or 2.
std::wstring buildVoteAnswer(int choice);

// The pieces between separators and the piece after the last one.
std::vector<std::wstring> splitVoteFields(const std::wstring& text);
// One to nine decimal digits; false for anything else.
bool parseVoteCount(const std::wstring& field, std::int32_t& count);

// A packet sent to the room, as read.
struct VotePacket {
    enum class Kind { Ignored, Question, Result };
    Kind kind = Kind::Ignored;
    std::string askerId;
    bool adminsOnly = false;
    std::wstring question;
    VoteOptions options;
    VoteCounts counts{};
};
// Reads a room packet ("VTMG", five or eight fields, counts of one to nine
// digits); anything else is Ignored.
VotePacket parseVotePacket(const std::wstring& text);

// What the three bars of a tally show: the maximum is the sum of the counts
// (at least 1) and each position its count, all scaled down alike when the
// sum passes INT32_MAX (three counts of nine digits do).
struct VoteBars {
    std::int32_t max = 1;
    VoteCounts positions{};
};
VoteBars voteBars(const VoteCounts& counts);

// The answers to the own question, one per voter.
struct VoteTally {
    bool adminsOnly = false;  // the question asked administrators only
    std::set<std::string> voters;
    VoteCounts counts{};
};
// Counts an answer packet of the voter: exactly "VTRT" and A, B or C, the
// voter's first answer, and for a question to administrators only a voter
// of role rank 2 or more. True when a count changed.
bool countVoteAnswer(VoteTally& tally, const std::string& voterId, int voterRank, const std::wstring& text);

}  // namespace app
