#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The importer's messages, in the program's language (UTF-8). Every message
// about a file names it.
namespace importtext
{

// 「path」
std::string Quoted(const std::string& path);
std::string Truncated(const std::string& path);
// Why `path` cannot be opened for reading as a plain file (missing, a
// folder, unreadable, empty), or empty; a folder is answered by asking for
// `wanted` ("音声ファイル").
std::string PlainFileProblem(const std::string& path, const std::string& wanted);
std::string CannotWrite(const std::string& path, int error);
std::string FolderExists(const std::string& path);
std::string NoSpeech(const std::string& path);
// Notes on a recording that was read with repairs.
std::string NonFiniteSamples(const std::string& path, long long count);
std::string HeaderClaimsMore(const std::string& path);
std::string Cancelled();
// The line shown when the lessons have no script.
std::string ScriptsEmpty();
// A sentence whose end lies in no pause near where the alignment put it.
std::string SentenceNotPlaced(int number, const std::string& sentence);
// One line naming the lessons (by stem) whose audio does not say their
// script, and those heard against their script out of `lessons`.
std::string ScriptsNotSaid(const std::vector<std::string>& stems,
                           const std::vector<std::string>& heard, std::size_t lessons);
// The lessons could not be heard against their script (the acoustic model
// did not load: `why`).
std::string ScriptsNotHeard(const std::string& why);
// The refusal when most of the words heard are not said: another text.
std::string ScriptsNotSaidByMost(const std::string& transcript, long long unsaid, long long words);
// The first words of a sentence, quoted, with "…" when there are more.
std::string FirstWords(const std::string& sentence);
// Ends every refusal that comes before anything is written.
std::string NothingWritten();
// One line naming the sentences (1-based numbers) the aligner could not find
// in the recording; empty when there are none.
std::string SentencesNotFound(const std::vector<int>& numbers,
                              const std::vector<std::string>& sentences);
// The refusal of a transcript that does not fit the recording: `unplaced`
// of `words` words could not be found in it.
std::string TranscriptDoesNotFit(const std::string& transcript, long long unplaced,
                                 long long words);
// The refusal of a transcript whose sentence boundaries fall in the middle
// of speech: `inSpeech` of `boundaries`.
std::string BoundariesInSpeech(const std::string& transcript, long long inSpeech,
                               long long boundaries);

} // namespace importtext
