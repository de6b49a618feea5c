/*
 * Builds the copy name for scripts and the Ctrl-Z notice a save shows, the notice from a
 * ConvertReport and, when the rest was counted, the count of bytes after the cut.
 */
#include "texts.h"

std::string batch_copy_name(const std::string& log_name)
{
    const std::size_t dot = log_name.find('.', 1);  // a leading dot hides the file, and stays
    // With no dot past the first byte, find gives npos and substr keeps the whole name: "build"
    // becomes "build (albinated).txt".
    return log_name.substr(0, dot) + DEST_SUFFIX;
}

std::string counted(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string ctrl_z_notice(const ConvertReport& report)
{
    if (!report.cut_by_ctrl_z) {
        return {};
    }
    // Without a count of what followed, the sentence gives only the Ctrl-Z's byte offset.
    if (!report.ctrl_z_rest_counted) {
        return "El log terminaba en un Ctrl-Z (byte " + std::to_string(report.ctrl_z_offset) +
               "); lo que seguía no se ha copiado.";
    }
    return "El log terminaba en un Ctrl-Z (byte " + std::to_string(report.ctrl_z_offset) +
           "); lo que seguía (" + counted(report.bytes_after_ctrl_z, "byte", "bytes") +
           ") no se ha copiado.";
}
