// The translation report written beside the target: "<target>.Rep".
//
// One log at a time: BeginLog opens it on a temporary file, the translator
// adds plain, error and warning lines, EndLog closes it, moves it into place
// and shows the status dialog when errors or warnings were logged.
//
// A report replaces an older one only when it is complete: a log that could
// not be written, flushed and closed without error is removed and the older
// report stays as it was. The export run takes EndLog's steps one by one, so
// that it can keep both the report and the target when anything failed.
#pragma once

#include <string>

namespace report {

void BeginLog(const std::string& targetFileName);
void LogLine(const std::string& line);
void LogError(const std::string& message);
void LogWarning(const std::string& message);

// The warning that an object's names or texts hold control characters, which
// the file cannot hold: each is written as common::ControlReplacement. The
// object is named as a message shows it ("Net G[0x0D][0x0A]ND").
void LogControlCharacters(const std::string& object);
void EndLog();

// EndLog's steps. CloseLog writes the last lines and closes the log: true when
// the whole log is on disk. PlaceLog moves the closed log into place as the
// report (another user's lock keeps the older report); false when the move
// failed, which also removes the temporary log. DiscardLog closes and removes
// the temporary log, leaving the report as it was. ShowStatus shows the status
// dialog when errors or warnings were logged.
bool CloseLog();
bool PlaceLog();
void DiscardLog();
void ShowStatus();

// Opens the report in the host: shows it when it is open already (moving a
// text editor's cursor to its top), otherwise opens it as a document.
void OpenReport(const std::string& fileName);

// The name of the report beside a target: the target with the extension Rep.
std::string ReportFileNameFor(const std::string& targetFileName);

// The report's final name, and whether errors or warnings were logged.
const std::string& ReportFileName();
bool ErrorLogged();
bool WarningLogged();

}  // namespace report
