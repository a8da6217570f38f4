// zpack: writes a resource pack from named files.
//   zpack OUT.pak NAME=FILE... [@LIST...]
// NAME is a full entry name such as F:TFRMMAIN; @LIST names a file of
// NAME=FILE lines. Exit code 0 on success, 1 with a message on stderr
// otherwise (bad or repeated name, unreadable file).

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "forms/pack/pack.h"

namespace {

bool readFile(const std::string& path, std::vector<std::uint8_t>* content) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return false;
    std::uint8_t piece[65536];
    std::size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, in)) > 0)
        content->insert(content->end(), piece, piece + n);
    bool ok = !std::ferror(in);
    std::fclose(in);
    return ok;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "zpack: %s\n", message.c_str());
    return 1;
}

// The NAME=FILE arguments, with every @LIST replaced by the lines of LIST.
bool expandLists(int argc, char** argv, std::vector<std::string>* args, std::string* error) {
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.empty() || arg[0] != '@') {
            args->push_back(arg);
            continue;
        }
        std::ifstream list(arg.substr(1));
        if (!list) {
            *error = "cannot read " + arg.substr(1);
            return false;
        }
        for (std::string line; std::getline(list, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) args->push_back(line);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return fail("usage: zpack OUT.pak NAME=FILE... [@LIST...]");
    const std::string outPath = argv[1];

    std::vector<std::string> args;
    std::string listError;
    if (!expandLists(argc, argv, &args, &listError)) return fail(listError);

    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;
    for (const std::string& arg : args) {
        const std::size_t eq = arg.find('=');
        if (eq == std::string::npos || eq + 1 == arg.size())
            return fail("bad argument '" + arg + "': expected NAME=FILE");
        std::vector<std::uint8_t> data;
        const std::string file = arg.substr(eq + 1);
        if (!readFile(file, &data)) return fail("cannot read " + file);
        entries.emplace_back(arg.substr(0, eq), std::move(data));
    }

    std::vector<std::uint8_t> pack;
    std::string error;
    if (!app::buildPack(entries, &pack, &error)) return fail(error);

    const std::string tempPath = outPath + ".tmp";
    std::FILE* out = std::fopen(tempPath.c_str(), "wb");
    if (!out) return fail("cannot write " + tempPath);
    bool ok = std::fwrite(pack.data(), 1, pack.size(), out) == pack.size();
    ok = std::fclose(out) == 0 && ok;
    if (!ok || std::rename(tempPath.c_str(), outPath.c_str()) != 0) {
        std::remove(tempPath.c_str());
        return fail("cannot write " + outPath);
    }
    return 0;
}
