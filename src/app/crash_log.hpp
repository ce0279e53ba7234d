#pragma once

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string_view>

namespace quenderlin::app {

// Opens crash.log in config_dir for appending (line-buffered), writes the start record and
// installs the fatal fault handler and the unhandled-error hooks. Gives nullptr when any step
// failed; never throws. The file stays open for the life of the process.
std::FILE* enable_crash_log(const std::filesystem::path& config_dir);

// Writes the "--- unhandled" record for the error to the open crash log, if there is one.
void write_unhandled(std::exception_ptr error) noexcept;

// Writes a record of another kind ("--- {kind} HH:MM:SS ---" and the text) to the open crash
// log, if there is one: the GUI toolkit's own reports of critical and fatal failures.
void write_crash_record(std::string_view kind, std::string_view text) noexcept;

// The same, but only the first time in this run that the kind and text come, where the text's
// hexadecimal numbers ("0x" and digits: window handles, addresses) do not count. The GUI toolkit
// repeats some of its complaints for every window it opens; a log of crashes should not grow
// with normal use.
void write_crash_record_once(std::string_view kind, std::string_view text) noexcept;

}  // namespace quenderlin::app
