#pragma once

#include <string>

// The importer's messages, in the program's language (UTF-8). Every message
// about a file names it.
namespace importtext
{

// 「path」
std::string Quoted(const std::string& path);
std::string Truncated(const std::string& path);
std::string CannotWrite(const std::string& path, int error);
std::string FolderExists(const std::string& path);
std::string NoSpeech(const std::string& path);
std::string Cancelled();
// The line shown when the lessons have no script.
std::string ScriptsEmpty();
// A sentence whose end lies in no pause near where the alignment put it.
std::string SentenceNotPlaced(int number, const std::string& sentence);

} // namespace importtext
