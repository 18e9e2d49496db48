#include "application/AgreementWebModule.h"

#include <QCoreApplication>
#include <dlfcn.h>
#include <system_error>

#include "lib/Logger.h"

namespace {

constexpr const char* LOG = "agreement-page";
constexpr const char* WEBENGINE_CORE = "libQt6WebEngineCore.so.6";

MakeAgreementPage g_make = nullptr;
std::string g_failure = "the module was not loaded before the application object";

}  // namespace

namespace AgreementWebModule {

std::filesystem::path defaultPath()
{
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return program.parent_path().parent_path() / "lib" / QUILLMERE_AGREEMENT_MODULE;
}

bool load(const std::filesystem::path& file)
{
    if (g_make)
        return true;
    if (QCoreApplication::instance()) {
        // Loaded now, Qt WebEngine would miss its set-up and end the process at its first page.
        if (void* core = ::dlopen(WEBENGINE_CORE, RTLD_NOW | RTLD_NOLOAD))
            ::dlclose(core);
        else {
            g_failure = "Qt WebEngine cannot start after the application object";
            return false;
        }
    } else {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    }
    // Never closed: Qt WebEngine cannot be unloaded.
    void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* error = ::dlerror();
        g_failure = error ? error : file.string();
        return false;
    }
    g_make = reinterpret_cast<MakeAgreementPage>(::dlsym(module, AGREEMENT_PAGE_ENTRY));
    if (!g_make)
        g_failure = file.string() + " has no " + AGREEMENT_PAGE_ENTRY;
    return g_make != nullptr;
}

std::unique_ptr<AgreementPage> makePage(QWidget* parent, std::function<void(bool ok)> loadFinished)
{
    if (!g_make) {
        applicationLog(std::string(LOG) + ":no page: " + g_failure, Logger::LogLevel::error);
        return nullptr;
    }
    return std::unique_ptr<AgreementPage>(g_make(parent, std::move(loadFinished)));
}

}  // namespace AgreementWebModule
