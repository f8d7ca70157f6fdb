// Reading a batch file: its lines, words and argument references, into the
// commands the runner knows. Nothing here touches a file.
#include "platform/os/os.h"

#include "platform/runtime/text.h"

namespace os {

namespace {

struct Word {
    std::string text;
    bool quoted = false;
};

// Blanks separate, double quotes group (and are dropped), as the command line does.
std::vector<Word> splitWords(const std::string& line)
{
    std::vector<Word> words;
    Word word;
    bool inWord = false, inQuotes = false;
    for (char c : line) {
        if (c == '"') {
            inQuotes = !inQuotes;
            word.quoted = inWord = true;
        } else if (!inQuotes && (c == ' ' || c == '\t')) {
            if (inWord) words.push_back(word);
            word = Word{};
            inWord = false;
        } else {
            word.text += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// "%1".."%9" become the arguments, "%%" a "%"; any other "%" stays.
// alone: the word is one reference and nothing else.
std::string substitute(const std::string& word, const std::vector<std::string>& args, bool& alone)
{
    alone = word.size() == 2 && word[0] == '%' && word[1] >= '1' && word[1] <= '9';
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] == '%' && i + 1 < word.size()) {
            const char n = word[i + 1];
            if (n >= '1' && n <= '9') {
                const std::size_t k = std::size_t(n - '1');
                if (k < args.size()) out += args[k];
                ++i;
                continue;
            }
            if (n == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += word[i];
    }
    return out;
}

// The printer port a target names, "" for none.
std::string portOf(const std::string& target)
{
    std::string t = rt::upper(target);
    if (!t.empty() && t.back() == ':') t.pop_back();
    for (const char* port : {"LPT1", "LPT2", "LPT3", "COM1", "COM2"})
        if (t == port) return port;
    return {};
}

}  // namespace

std::vector<BatchCommand> readBatch(const std::string& bytes, const std::vector<std::string>& args)
{
    std::vector<BatchCommand> commands;
    const std::string text = bytes.substr(0, bytes.find('\x1a'));
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // Carriage returns are no part of a line.
        std::erase(line, '\r');
        const std::size_t start = line.find_first_not_of(" \t@");
        if (start == std::string::npos) continue;
        const std::vector<Word> words = splitWords(line.substr(start));

        std::vector<BatchOperand> operands;
        for (std::size_t i = 1; i < words.size(); ++i) {
            bool alone = false;
            BatchOperand o;
            o.path = substitute(words[i].text, args, alone);
            // A missing argument leaves no word behind, unless it was quoted.
            if (o.path.empty() && !words[i].quoted) continue;
            o.host = alone && o.path.front() == '/';
            operands.push_back(std::move(o));
        }
        const std::string command = words.empty() ? std::string() : rt::upper(words[0].text);
        BatchCommand c;
        if (command == "COPY" && operands.size() == 2) {
            c.kind = BatchCommand::Copy;
            if (!operands[1].host) c.port = portOf(operands[1].path);
        } else if ((command == "NOTEPAD" || command == "NOTEPAD.EXE") && operands.size() == 1) {
            c.kind = BatchCommand::Notepad;
        } else {
            continue;   // not a command this runner carries out
        }
        c.operands = std::move(operands);
        commands.push_back(std::move(c));
    }
    return commands;
}

}  // namespace os
