#include "model/WordList.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unordered_set>

namespace quindle {

namespace {

bool isWord(const std::string& s) {
    if (s.size() < size_t(WordList::kShortest) || s.size() > size_t(WordList::kLongest)) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::optional<WordKind> kindNamed(const std::string& s) {
    if (s == "word") return WordKind::Words;
    if (s == "name") return WordKind::Names;
    return std::nullopt;
}

// Parses one line "word length kind" with nothing after it.
std::optional<Word> parseLine(const std::string& line) {
    std::istringstream fields(line);
    std::string text, kindName, extra;
    int length = 0;
    if (!(fields >> text >> length >> kindName) || (fields >> extra)) return std::nullopt;
    const auto kind = kindNamed(kindName);
    if (!kind || !isWord(text) || length != int(text.size())) return std::nullopt;
    return Word{text, *kind};
}

// A bounded draw of our own: std::uniform_int_distribution may differ between standard libraries,
// and a fixed seed must deal the same words everywhere.
size_t below(std::mt19937_64& random, size_t n) { return size_t(random() % n); }

}  // namespace

std::optional<WordList> WordList::load(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return std::nullopt;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot be opened");
    WordList list;
    std::unordered_set<std::string> seen;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto word = parseLine(line);
        if (!word || !seen.insert(word->text).second) {
            ++list.skipped_;
            continue;
        }
        list.words_.push_back(std::move(*word));
    }
    if (in.bad()) return fail("could not be read");
    if (list.words_.empty())
        return fail(list.skipped_ ? "holds no good line (" + std::to_string(list.skipped_) + " bad)"
                                  : "holds no words");
    return list;
}

WordDeck::WordDeck(const WordList& list, int maxLength, WordKind kind, uint64_t seed) : random_(seed) {
    for (const Word& w : list.words())
        if (int(w.text.size()) <= maxLength && (kind == WordKind::Both || w.kind == kind)) pool_.push_back(w.text);
    newRound();
}

void WordDeck::newRound() {
    left_ = pool_;
    // Fisher-Yates by hand: std::shuffle's steps are the library's choice.
    for (size_t i = left_.size(); i > 1; --i) std::swap(left_[i - 1], left_[below(random_, i)]);
    // The word that ended the last round doesn't open this one.
    if (left_.size() > 1 && left_.back() == last_) std::swap(left_.back(), left_.front());
    for (size_t i = 0; i < left_.size(); ++i) place_[left_[i]] = i;
}

std::string WordDeck::next() {
    if (pool_.empty()) return {};
    if (left_.empty()) newRound();
    last_ = std::move(left_.back());
    left_.pop_back();
    place_[last_] = kGiven;
    return last_;
}

void WordDeck::markUsed(const std::string& word) {
    auto it = place_.find(word);
    if (it == place_.end()) return;
    if (it->second == kGiven) newRound();
    // The round's order is random, so the last word may take the place of the one taken out.
    const size_t i = it->second;
    std::swap(left_[i], left_.back());
    place_[left_[i]] = i;
    left_.pop_back();
    it->second = kGiven;
    last_ = word;
}

}  // namespace quindle
