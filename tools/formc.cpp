// formc: turns the text form of a form into its binary stream and back.
//   formc compile IN.txt OUT.bin [-I DIR]...   (DIR: where "@name" files are)
//   formc decompile IN.bin OUT.txt
// Exit code 0 on success, 1 with a message on stderr otherwise.

#include <cstdio>
#include <string>
#include <vector>

#include "forms/pack/form_stream.h"
#include "forms/pack/form_text.h"

namespace {

// Appends to `content` without clearing it, so callers pass an empty string. Binary mode keeps the
// bytes unchanged, which the form stream needs. After a false result `content` may hold part of
// the file.
bool readFile(const std::string& path, std::string* content) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return false;
    char piece[65536];
    std::size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, in)) > 0) content->append(piece, n);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    bool ok = !std::ferror(in);
    std::fclose(in);
    return ok;
}

bool writeFile(const std::string& path, const void* data, std::size_t size) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool ok = std::fwrite(data, 1, size, out) == size;
    // Buffered bytes may reach the disk only in fclose, so its result counts too. It stands left
    // of `&&` so that the file is closed even when fwrite fell short.
    ok = std::fclose(out) == 0 && ok;
    // Opening with "wb" has already emptied any earlier file, so a failure leaves no output rather
    // than a truncated one.
    if (!ok) std::remove(path.c_str());
    return ok;
}

// Returns the exit code, so that a caller can report and leave in one statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "formc: %s\n", message.c_str());
    return 1;
}

// The output is opened only after parsing, writing and reading back have succeeded; an error in
// the form leaves an existing output file as it was.
int compile(const std::string& inPath, const std::string& outPath, const vcl::FormTextOptions& options) {
    std::string text;
    if (!readFile(inPath, &text)) return fail("cannot read " + inPath);
    vcl::ParsedForm form;
    vcl::FormTextError error;
    if (!vcl::parseFormText(text, &form, &error, options)) return fail(inPath + ": " + error.describe());
    std::vector<std::uint8_t> stream;
    std::string message;
    if (!vcl::writeFormStream(*form.root, &stream, &message)) return fail(inPath + ": " + message);
    // Only success matters here; the form read back is dropped, not compared with `form.root`.
    if (!vcl::readFormStream(stream.data(), stream.size()))
        return fail(inPath + ": the written stream does not read back");
    if (!writeFile(outPath, stream.data(), stream.size())) return fail("cannot write " + outPath);
    return 0;
}

int decompile(const std::string& inPath, const std::string& outPath) {
    std::string bytes;
    if (!readFile(inPath, &bytes)) return fail("cannot read " + inPath);
    auto root = vcl::readFormStream(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (!root) return fail(inPath + ": not a valid form stream");
    const std::string text = vcl::formToText(*root);
    if (!writeFile(outPath, text.data(), text.size())) return fail("cannot write " + outPath);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    const char* usage = "usage: formc compile IN.txt OUT.bin [-I DIR]... | formc decompile IN.bin OUT.txt";
    if (argc >= 4 && command == "compile") {
        vcl::FormTextOptions options;
        for (int i = 4; i < argc; ++i) {
            const std::string arg = argv[i];
            // A final "-I" with no folder after it fails here and, being just two characters long,
            // the next test too, so it ends in the usage message.
            if (arg == "-I" && i + 1 < argc) {
                options.includeDirs.push_back(argv[++i]);
            } else if (arg.size() > 2 && arg.compare(0, 2, "-I") == 0) {
                // "-Iforms" gives "forms".
                options.includeDirs.push_back(arg.substr(2));
            } else {
                return fail(usage);
            }
        }
        return compile(argv[2], argv[3], options);
    }
    if (argc == 4 && command == "decompile") return decompile(argv[2], argv[3]);
    return fail(usage);
}
