#include "ImportText.h"

#include <cstring>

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
    return Quoted(path) + "には声が見つかりません（無音です）。";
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

} // namespace importtext
