// The texts of the sign check, in the twelve languages of the interface: the screen's labels and
// every correction the judge gives, in words a child understands. Another interface language
// falls back as the interface texts do (region, language, English).
#pragma once
#include <string>

#include "signcheck/SignJudge.h"

namespace quindle {

// The screen's own texts by key ("now_you_try", "skip", ...); "" for an unknown key.
std::string signCheckText(const std::string& key, const std::string& lang);

// The correction as one sentence, its finger named ("Tuck your thumb under your first finger.").
// A correction without a text of its own here is given in English.
std::string correctionText(const signcheck::Correction& c, const std::string& lang);

}  // namespace quindle
