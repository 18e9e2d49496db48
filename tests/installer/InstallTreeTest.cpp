#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <set>
#include <sys/stat.h>

#include "InstallerTestSupport.h"
#include "lib/BundleIdentifier.h"
#include "lib/InstallLayout.h"

using namespace installertest;

namespace {

struct Outcome {
    int status = -1;
    std::string output;
};

// Runs a program to its end with the loader's search variables cleared, so that only
// what the files themselves name is found.
Outcome run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("LD_LIBRARY_PATH");
    environment.remove("LD_PRELOAD");
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return {};
    Outcome out;
    out.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    out.output = process.readAll().toStdString();
    return out;
}

std::set<std::string> names(const fs::path& folder)
{
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        out.insert(entry.path().filename().string());
    return out;
}

bool isElf(const fs::path& path)
{
    return fs::is_regular_file(fs::symlink_status(path)) && readFile(path).starts_with("\x7f" "ELF");
}

// The ELF files of a tree: its programs and libraries, links left out.
std::vector<fs::path> elfFiles(const fs::path& root)
{
    std::vector<fs::path> out;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (isElf(entry.path()))
            out.push_back(entry.path());
    return out;
}

struct Loaded {
    std::string name;
    std::optional<fs::path> path;  // none: not found
};

// What the loader finds for `file`, as ldd tells it.
std::vector<Loaded> loadedLibraries(const fs::path& file)
{
    const Outcome result = run("ldd", {QString::fromStdString(file.string())});
    EXPECT_EQ(result.status, 0) << file << "\n" << result.output;
    std::vector<Loaded> out;
    for (const auto& line : splitLines(result.output)) {
        const size_t arrow = line.find(" => ");
        if (arrow == std::string::npos)
            continue;
        const size_t start = line.find_first_not_of(" \t");
        Loaded loaded {line.substr(start, arrow - start), std::nullopt};
        std::string target = line.substr(arrow + 4);
        if (!target.starts_with("not found"))
            loaded.path = fs::weakly_canonical(target.substr(0, target.find(" (")));
        out.push_back(loaded);
    }
    return out;
}

// The run path entries of an ELF file, RPATH and RUNPATH alike.
std::vector<std::string> runPaths(const fs::path& file)
{
    const Outcome result = run("readelf", {"-d", QString::fromStdString(file.string())});
    EXPECT_EQ(result.status, 0) << file << "\n" << result.output;
    std::vector<std::string> out;
    for (const auto& line : splitLines(result.output)) {
        const size_t open = line.find("path: [");
        if (open == std::string::npos)
            continue;
        std::string list = line.substr(open + 7, line.rfind(']') - open - 7);
        for (size_t from = 0; from <= list.size();) {
            const size_t colon = std::min(list.find(':', from), list.size());
            out.push_back(list.substr(from, colon - from));
            from = colon + 1;
        }
    }
    return out;
}

bool isUnder(const fs::path& path, const fs::path& folder)
{
    const auto relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// The relative paths and contents of the regular files below `root`.
std::map<std::string, std::string> fileContents(const fs::path& root)
{
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            out[entry.path().lexically_relative(root).string()] = readFile(entry.path());
    return out;
}

class InstallTreeTest : public InstallerTest {
protected:
    fs::path image() const { return home.path() / "image"; }
    fs::path tree() const { return image() / "quillmere"; }
    static fs::path buildDir() { return fs::canonical(QUILLMERE_BUILD_DIR); }

    Outcome installBuild() const
    {
        return run(QUILLMERE_CMAKE_COMMAND, {"--install", QString::fromStdString(buildDir().string()), "--prefix",
                                             QString::fromStdString(tree().string())});
    }

    // Every library the files of `root` load is found, in `root`'s own lib/ when the
    // tree holds one of that name, and never in the build, the source or `elsewhere`.
    void expectLoadsOnlyFrom(const fs::path& root, const fs::path& elsewhere)
    {
        const auto own = names(root / "lib");
        for (const auto& file : elfFiles(root)) {
            SCOPED_TRACE(file.string());
            for (const auto& loaded : loadedLibraries(file)) {
                ASSERT_TRUE(loaded.path) << loaded.name << " not found";
                EXPECT_FALSE(isUnder(*loaded.path, buildDir())) << *loaded.path;
                EXPECT_FALSE(isUnder(*loaded.path, testsupport::sourceDir())) << *loaded.path;
                EXPECT_FALSE(isUnder(*loaded.path, elsewhere)) << *loaded.path;
                if (own.contains(loaded.name)) {
                    EXPECT_EQ(*loaded.path, fs::canonical(root / "lib" / loaded.name));
                }
            }
        }
    }
};

}  // namespace

TEST_F(InstallTreeTest, InstallLaysOutTheTreeTheInstallerCopies)
{
    const Outcome install = installBuild();
    ASSERT_EQ(install.status, 0) << install.output;

    // The layout: the programs, the resources as built, and lib/.
    EXPECT_EQ(names(tree()), (std::set<std::string> {"bin", "lib", "libexec", "share"}));
    EXPECT_EQ(names(tree() / "bin"), std::set<std::string> {"quillmere"});
    EXPECT_EQ(names(tree() / "libexec"), (std::set<std::string> {"quillmereinstaller", "quillmerelaunchhelper"}));
    EXPECT_EQ(names(tree() / "share"), (std::set<std::string> {"applications", "icons", "quillmere"}));
    for (const auto* program : {"bin/quillmere", "libexec/quillmereinstaller", "libexec/quillmerelaunchhelper"}) {
        EXPECT_TRUE(isElf(tree() / program)) << program;
        EXPECT_NE(fs::status(tree() / program).permissions() & fs::perms::others_exec, fs::perms::none) << program;
    }
    EXPECT_EQ(fileContents(tree() / "share/quillmere"), fileContents(testsupport::resourceDir()));

    // lib/ holds every library of ours the built programs load, and nothing but libraries.
    for (const auto* program : {"bin/quillmere", "libexec/quillmereinstaller", "libexec/quillmerelaunchhelper"}) {
        for (const auto& loaded : loadedLibraries(buildDir() / program)) {
            if (loaded.path && isUnder(*loaded.path, buildDir())) {
                EXPECT_TRUE(fs::exists(tree() / "lib" / loaded.name)) << program << " loads " << loaded.name;
            }
        }
    }
    for (const auto& name : names(tree() / "lib")) {
        EXPECT_TRUE(name.starts_with("lib") && name.find(".so") != std::string::npos) << name;
        EXPECT_TRUE(isElf(fs::canonical(tree() / "lib" / name))) << name;
    }

    // Each file finds lib/ through a run path relative to itself, and nothing else.
    for (const auto& file : elfFiles(tree())) {
        const auto entries = runPaths(file);
        EXPECT_FALSE(entries.empty()) << file;
        for (const auto& entry : entries) {
            ASSERT_TRUE(entry.starts_with("$ORIGIN/")) << file << ": " << entry;
            EXPECT_EQ(fs::weakly_canonical(file.parent_path() / entry.substr(8)), fs::canonical(tree() / "lib"))
                << file << ": " << entry;
        }
    }
    expectLoadsOnlyFrom(tree(), home.path() / "opt");

    // The installer's copy takes the tree as it stands, links as links, and the copy
    // loads from itself.
    auto window = start({"-install", image().string() + "/"});
    ASSERT_TRUE(waitClosed(*window));
    EXPECT_FALSE(window->hasFailed()) << window->resultText->text().toStdString();
    const auto source = snapshot(tree());
    EXPECT_EQ(snapshot(installed()), source);
    EXPECT_TRUE(std::any_of(source.begin(), source.end(), [](const auto& entry) { return entry.second.find(" link ") != std::string::npos; }))
        << "no link in the tree to check";
    expectLoadsOnlyFrom(installed(), image());
}

// The desktop's view of the installed tree: its entry in the menus and the icon, laid
// into the desktop's data folder (a scratch root standing for /usr/share/) and
// taken out again by the uninstall, which leaves what else lies there.
TEST_F(InstallTreeTest, InstallLaysTheDesktopEntryAndIconsAndUninstallRemovesThem)
{
    const Outcome install = installBuild();
    ASSERT_EQ(install.status, 0) << install.output;

    const std::string entryName = std::string(applicationBundleIdentifier) + ".desktop";
    const fs::path entry = tree() / "share/applications" / entryName;
    const Outcome validation = run("desktop-file-validate", {QString::fromStdString(entry.string())});
    EXPECT_EQ(validation.status, 0) << validation.output;
    EXPECT_EQ(validation.output, "");
    const auto lines = splitLines(readFile(entry));
    const std::string program = std::string(installlayout::APPLICATION_DIR) + installlayout::BUNDLE_DIR + "/" +
                                installlayout::APPLICATION_PATH_IN_ROOT;
    const std::string expected[] = {"Type=Application", "Name=Quillmere", "Exec=" + program,
                                    "Icon=" + std::string(applicationBundleIdentifier), "StartupWMClass=quillmere"};
    for (const std::string& line : expected)
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;

    std::set<std::string> iconFiles;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        const std::string file = "icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/" +
                                 applicationBundleIdentifier + ".png";
        iconFiles.insert(file);
        EXPECT_EQ(QImage(QString::fromStdString((tree() / "share" / file).string())).size(), QSize(size, size)) << file;
    }
    std::set<std::string> laidFiles {"applications/" + entryName};
    laidFiles.insert(iconFiles.begin(), iconFiles.end());

    // The scratch root as a desktop has it: another program's entry, the theme's index and a
    // stale icon cache, which the install must rebuild to show the new icon.
    const fs::path data = desktopDataDir();
    const std::string theirs = "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n";
    writeFile(data / "applications/other.desktop", theirs);
    writeFile(data / "icons/hicolor/index.theme", "[Icon Theme]\nName=Hicolor\n");
    writeFile(data / "icons/hicolor/icon-theme.cache", "stale");
    // The installer may run with a strict umask; the desktop's users must still read them.
    const mode_t umask = ::umask(077);
    auto window = start({"-install", image().string() + "/"});
    const bool closed = waitClosed(*window);
    ::umask(umask);
    ASSERT_TRUE(closed);
    ASSERT_FALSE(window->hasFailed()) << window->resultText->text().toStdString();
    for (const auto& folder : {"icons/hicolor/16x16", "icons/hicolor/16x16/apps", "icons/hicolor/64x64/apps"})
        EXPECT_EQ(fs::status(data / folder).permissions(), fs::perms(0755)) << folder;
    for (const auto& file : laidFiles) {
        EXPECT_EQ(readFile(data / file), readFile(tree() / "share" / file)) << file;
        EXPECT_EQ(fs::status(data / file).permissions(), fs::perms(0644)) << file;
        const std::string line = " copy " + (data / file).string();
        EXPECT_NE(window->resultText->text().toStdString().find(line + "\n"), std::string::npos) << line;
    }
    const std::string cache = readFile(data / "icons/hicolor/icon-theme.cache");
    EXPECT_NE(cache.find(applicationBundleIdentifier), std::string::npos) << "icon cache not rebuilt";
    window.reset();

    window = start({"-uninstall"});
    ASSERT_TRUE(waitClosed(*window));
    ASSERT_FALSE(window->hasFailed()) << window->resultText->text().toStdString();
    EXPECT_FALSE(fs::exists(installed()));
    for (const auto& file : laidFiles)
        EXPECT_FALSE(fs::exists(data / file)) << file;
    EXPECT_EQ(readFile(data / "applications/other.desktop"), theirs);
    EXPECT_TRUE(fs::exists(data / "icons/hicolor/index.theme"));
    EXPECT_EQ(readFile(data / "icons/hicolor/icon-theme.cache").find(applicationBundleIdentifier), std::string::npos);
}
