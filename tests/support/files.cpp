/*
 * Gives tests scratch folders under the system temp directory, whole-file binary reads and writes,
 * and a convert_log run between two real files. Every folder made is recorded in a file-scope
 * Cleanup whose destructor removes it, with its contents, when the program ends, ignoring any
 * errors. convert_bytes writes the source to in.log and converts it into out.log, then reads
 * out.log back once both streams are closed.
 */
#include "files.h"

#include "recolor/recolor.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace test_files {

namespace fs = std::filesystem;

namespace {

// Removes every scratch folder when the test program ends.
struct Cleanup {
    std::vector<fs::path> folders;
    ~Cleanup()
    {
        for (const fs::path& folder : folders) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    }
};

Cleanup cleanup;

}  // namespace

std::string scratch_folder()
{
    // Seeded once per process; a 64-bit draw makes a clash with an existing folder name rare.
    static std::mt19937_64 random{std::random_device{}()};
    for (;;) {
        const fs::path folder = fs::temp_directory_path() / ("albinate-test-" + std::to_string(random()));
        // create_directory returns false when the name already exists, so a clash only draws
        // another number.
        if (fs::create_directory(folder)) {
            cleanup.folders.push_back(folder);
            return folder.string();
        }
    }
}

void write(const std::string& path, const std::string& bytes)
{
    std::ofstream file{path, std::ios::binary | std::ios::trunc};
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a failed open and a failed write both throw here.
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string read(const std::string& path)
{
    std::ifstream file{path, std::ios::binary};
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

bool exists(const std::string& path)
{
    return fs::exists(path);
}

std::string convert_bytes(const std::string& source)
{
    return convert_bytes(source, ConvertOptions{});
}

std::string convert_bytes(const std::string& source, const ConvertOptions& options,
                          ConvertReport* report)
{
    // One folder for every conversion of the process, its files replaced
    // each time: the tables convert thousands of logs.
    static const std::string folder = scratch_folder();
    const std::string in_path = folder + "/in.log";
    const std::string out_path = folder + "/out.log";
    write(in_path, source);
    std::FILE* in = std::fopen(in_path.c_str(), "rb");
    std::FILE* out = std::fopen(out_path.c_str(), "wb");
    if (in == nullptr || out == nullptr) {
        throw std::runtime_error("cannot open the conversion files");
    }
    const ConvertReport made = convert_log(in, out, options);
    if (report != nullptr) {
        *report = made;
    }
    // Closing out flushes its buffered bytes, which read() below must see.
    std::fclose(out);
    std::fclose(in);
    return read(out_path);
}

}  // namespace test_files
