#include "admin/manage_backups.h"

#include <cmath>

#include "core/json.h"
#include "forms/lang/translate.h"

namespace app {
namespace {

constexpr wchar_t kCountMark[] = L"%c%";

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
    const int index = static_cast<int>(std::trunc(reply.getNumber("roleIndex")));
    if (index < 1 || index > 4) return std::nullopt;
    std::wstring text = language == kLanguageArabic ? kArabicRoleLimits[index - 1] : resourceString(kRoleLimitKeys[index - 1]);
    const long long count = static_cast<long long>(std::trunc(reply.getNumber("count")));
    const std::size_t mark = text.find(kCountMark);
    if (mark != std::wstring::npos) text.replace(mark, 3, std::to_wstring(count));
    return text;
}

std::wstring restoreQuestion(const std::wstring& description, const std::wstring& date) {
    const std::wstring sure = resourceString("UnitManage_rsAUSR");
    return translateText(L"Restore backup") + L" : " + description + L" (" + date + L")\r\n" +
           (sure.empty() ? translateText(L"Are you sure?") : sure);
}

}  // namespace app
