/*
 * Builds the importer's messages as UTF-8 strings, each naming its file in the corner brackets
 * that Quoted adds. Most functions only join text and numbers. PlainFileProblem looks at the file
 * system and reads one byte. FirstWords walks UTF-8 bytes to shorten a sentence. The refusals
 * ScriptsNotSaidByMost, TranscriptDoesNotFit and BoundariesInSpeech all end with NothingWritten,
 * so that closing sentence is the same in each.
 */
#include "ImportText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace importtext
{

std::string Quoted(const std::string& path)
{
    return "「" + path + "」";
}

std::string Truncated(const std::string& path)
{
    return Quoted(path) + "は途中で切れています（ファイルの終わりが欠けています）。";
}

std::string PlainFileProblem(const std::string& path, const std::string& wanted)
{
    namespace fs = std::filesystem;
    // Passing an error_code keeps fs::status from throwing; when the status cannot be read, the
    // result does not count as existing, so that case is reported as not found.
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status))
        return Quoted(path) + "が見つかりません。";
    if (fs::is_directory(status))
        return Quoted(path) + "はフォルダです。" + wanted + "を指定してください。";
    // Opening the file and reading one byte tells an unreadable file from an empty one, and errno
    // from the failed fopen supplies the reason shown.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return Quoted(path) + "を開けません（" + std::strerror(errno) + "）。";
    const int first = std::fgetc(file);
    std::fclose(file);
    // EOF on the very first read means the file holds no bytes.
    if (first == EOF)
        return Quoted(path) + "は空のファイルです。";
    // An empty result means the file has none of these problems.
    return {};
}

std::string CannotWrite(const std::string& path, int error)
{
    return Quoted(path) + "に書き込めません（" + std::strerror(error) +
           "）。取り込みは途中で止め、何も残していません。";
}

std::string FolderExists(const std::string& path)
{
    return Quoted(path) +
           "はすでにあります。上書きはしないので、別の取り込み先を指定するか、そのフォルダを移して"
           "ください。";
}

std::string NoSpeech(const std::string& path)
{
    return Quoted(path) + "には声が見つかりません（無音か、雑音やうなりだけです）。";
}

std::string NonFiniteSamples(const std::string& path, long long count)
{
    return Quoted(path) + "には数でない標本値（NaN や無限大）が " + std::to_string(count) +
           " 個ありました。無音（0）に置き換えて取り込みました。";
}

std::string HeaderClaimsMore(const std::string& path)
{
    return Quoted(path) + "のヘッダーはファイルにあるより多くのデータを示しています。ファイルにある"
                          "分だけを取り込み"
                          "ました。";
}

std::string Cancelled()
{
    return "取り込みを中止しました。何も残していません。";
}

std::string ScriptsEmpty()
{
    return "スクリプトがないので、各レッスンの .ScrTrn は空です。1行目に英文、2行目に訳を書き込めま"
           "す。";
}

std::string SentenceNotPlaced(int number, const std::string& sentence)
{
    return "文 " + std::to_string(number) +
           " の終わりを音声の切れ目に合わせられませんでした: " + sentence;
}

namespace
{

std::string Listed(const std::vector<std::string>& stems)
{
    std::string names;
    for (const std::string& stem : stems)
        names += (names.empty() ? "" : "、") + stem;
    return names;
}

} // namespace

std::string ScriptsNotSaid(const std::vector<std::string>& stems,
                           const std::vector<std::string>& heard, std::size_t lessons)
{
    return "次のレッスンの音声は台本どおりに聞こえません。確かめてください: " + Listed(stems) +
           "（台本と聞き比べたのは " + std::to_string(lessons) + " 個のうち " +
           std::to_string(heard.size()) + " 個: " + Listed(heard) + "）";
}

std::string ScriptsNotHeard(const std::string& why)
{
    return "レッスンの音声を台本と聞き比べられませんでした（" + why +
           "）。台本が録音と合っているか確かめてください。";
}

std::string ScriptsNotSaidByMost(const std::string& transcript, long long unsaid, long long words)
{
    return Quoted(transcript) + "は録音と合いません: 聞き比べた " + std::to_string(words) +
           " 語のうち " + std::to_string(unsaid) +
           " 語が台本どおりに聞こえません（別の文章のようです）。" + NothingWritten();
}

std::string FirstWords(const std::string& sentence)
{
    // Six words, or 24 characters of a text without spaces.
    std::size_t end = 0;
    int words = 0;
    int characters = 0;
    // Stops after the sixth space or the 24th character. For "one two three four five six seven",
    // end passes the sixth space and the trailing-space loop trims it, leaving six words.
    while (end < sentence.size() && words < 6 && characters < 24) {
        const auto c = static_cast<unsigned char>(sentence[end]);
        if (c == ' ')
            ++words;
        // Any byte not of the form 10xxxxxx starts a UTF-8 character, so characters are counted
        // rather than bytes.
        if ((c & 0xC0) != 0x80)
            ++characters;
        ++end;
        // Continuation bytes are skipped along with their lead byte, so the cut never splits a
        // character.
        while (end < sentence.size() && (static_cast<unsigned char>(sentence[end]) & 0xC0) == 0x80)
            ++end;
    }
    std::string shown = sentence.substr(0, end);
    while (!shown.empty() && shown.back() == ' ')
        shown.pop_back();
    // The ellipsis is added only when text remains after the cut.
    return "「" + shown + (end < sentence.size() ? "…」" : "」");
}

std::string NothingWritten()
{
    return "何も書き出していません。";
}

std::string SentencesNotFound(const std::vector<int>& numbers,
                              const std::vector<std::string>& sentences)
{
    // An empty list yields an empty line, so callers can skip showing it.
    if (numbers.empty())
        return {};
    std::string line = "録音の中に見つけられなかった文が " + std::to_string(numbers.size()) +
                       " 個あります（スクリプトどおりか確かめてください）:";
    // The numbers are 1-based and each must lie within 1..sentences.size(), because number - 1
    // indexes the sentences.
    for (int number : numbers)
        line += " 文 " + std::to_string(number) + FirstWords(sentences[number - 1]);
    return line;
}

std::string TranscriptDoesNotFit(const std::string& transcript, long long unplaced, long long words)
{
    return Quoted(transcript) + "は録音と合いません: " + std::to_string(words) + " 語のうち " +
           std::to_string(unplaced) +
           " 語が録音の中に見つかりません（別の文章か、録音が一部だけか、スクリプトが長すぎます）"
           "。" +
           NothingWritten();
}

std::string BoundariesInSpeech(const std::string& transcript, long long inSpeech,
                               long long boundaries)
{
    return Quoted(transcript) + "は録音と合いません: 文の切れ目 " + std::to_string(boundaries) +
           " か所のうち " + std::to_string(inSpeech) +
           " か所が録音では話の途中に来ます（別の文章のようです）。" + NothingWritten();
}

} // namespace importtext
