// The texts of the room backups page: the refusal of a restore for role
// limits and the question before a restore.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct JsonValue;

// The message of a "backup-role-limit" reply: the sentence of "roleIndex"
// (1 members to 4 masters; the built-in Arabic one in Arabic) with its
// "%c%" replaced by "count"; none when the index lies outside 1 to 4.
std::optional<std::wstring> roleLimitMessage(const JsonValue& reply, int language);

// One backup of a list reply as its row shows it.
struct BackupRow {
    std::string id;
    std::wstring description;  // the resource "UnitManage_rsBKT" when the reply gives none
    std::wstring master;
    std::wstring createdAt;  // local time; empty when unreadable
};
// The rows of the reply's "backups" array in order; none when it is missing
// or not an array.
std::vector<BackupRow> readBackups(const JsonValue& reply);

// The question before a restore: the backup's description and date, then
// "Are you sure ?".
std::wstring restoreQuestion(const std::wstring& description, const std::wstring& date);

}  // namespace app
