#include "forms/html/html_engine.h"

namespace app {

namespace {

// This build carries no browser engine: there is no runtime to ask and no
// environment to start.
struct AbsentRuntime : HtmlRuntime {
    HtmlResult browserVersion(const std::wstring&, std::wstring& version) override {
        version.clear();
        return kHtmlNotFound;
    }
    HtmlResult createEnvironment(const std::wstring&, const std::wstring&, HtmlEnvironmentDone) override {
        return kHtmlNotFound;
    }
};

HtmlRuntime* g_runtime = nullptr;

}  // namespace

HtmlRuntime& htmlRuntime() {
    static AbsentRuntime absent;
    return g_runtime ? *g_runtime : absent;
}

void setHtmlRuntime(HtmlRuntime* runtime) {
    g_runtime = runtime;
}

}  // namespace app
