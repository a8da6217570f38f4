/*
 * Turns the service's JSON replies about room backups into texts ready to show, without touching a
 * window or sending a request. One function picks and fills the sentence for a restore refused
 * over a role limit, another flattens the list reply into rows, and a third words the question
 * asked before a restore. They share no state, so they can be called in any order.
 */
#include "admin/manage_backups.h"

#include <cstdint>
#include <utility>

#include "admin/server_time.h"
#include "core/json.h"
#include "core/text.h"
#include "forms/lang/translate.h"

namespace app {
namespace {

constexpr wchar_t kCountMark[] = L"%c%";

// This table and the Arabic one hold the roles in the same order, so roleIndex 2 reads element 1
// in either. A new role needs an entry in both and a wider range check in roleLimitMessage.
constexpr const char* kRoleLimitKeys[] = {"UnitMain_rsErrBKUC1", "UnitMain_rsErrBKUC2", "UnitMain_rsErrBKUC3",
                                          "UnitMain_rsErrBKUC4"};
constexpr const wchar_t* kArabicRoleLimits[] = {
    L"هذه النسخة تحتوي على %c% أعضاء وهذا أكثر من المسموح لهذه الغرفة",
    L"هذه النسخة تحتوي على %c% ادمن وهذا أكثر من المسموح لهذه الغرفة",
    L"هذه النسخة تحتوي على %c% سوبر ادمن وهذا أكثر من المسموح لهذه الغرفة",
    L"هذه النسخة تحتوي على %c% ماستر وهذا أكثر من المسموح لهذه الغرفة",
};

}  // namespace

std::optional<std::wstring> roleLimitMessage(const JsonValue& reply, int language) {
    const int index = reply.getInt("roleIndex");
    if (index < 1 || index > 4) return std::nullopt;
    std::wstring text = language == kLanguageArabic ? kArabicRoleLimits[index - 1] : resourceString(kRoleLimitKeys[index - 1]);
    const std::int64_t count = jsonInteger(reply.getNumber("count"), INT64_MIN, INT64_MAX);
    const std::size_t mark = text.find(kCountMark);
    // With a count of 7 the sentence reads "7" where the mark stood. Only the first mark is
    // replaced, and a sentence without one is returned as it is.
    if (mark != std::wstring::npos) text.replace(mark, 3, std::to_wstring(count));
    return text;
}

std::vector<BackupRow> readBackups(const JsonValue& reply) {
    std::vector<BackupRow> rows;
    const JsonValue* items = reply.find("backups");
    if (!items || items->kind != JsonKind::Array) return rows;
    for (const JsonValue& item : items->items) {
        BackupRow row;
        row.id = item.getString("id");
        row.description = repairMojibake(item.getString("description"));
        if (row.description.empty()) row.description = resourceString("UnitManage_rsBKT");
        row.master = repairMojibake(item.getString("master"));
        row.createdAt = formatServerTime(item.getString("createdAt"));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::wstring restoreQuestion(const std::wstring& description, const std::wstring& date) {
    const std::wstring sure = resourceString("UnitManage_rsAUSR");
    return translateText(L"Restore backup") + L" : " + description + L" (" + date + L")\r\n" +
           (sure.empty() ? translateText(L"Are you sure?") : sure);
}

}  // namespace app
