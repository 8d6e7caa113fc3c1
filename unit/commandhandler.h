#pragma once

#include "unitbehaviour.h"
#include "unitprotocol.h"

enum class UnitLanguage { Italian, English };

// The text with which the unit completes a command it took, without line breaks: Italian
// " COMANDO [WORD] ESEGUITO"; English " COMMAND [WORD] OK", or "COMMAND END" from a unit that
// names no word.
QString completionText(
    const QString &word, UnitLanguage language,
    UnitBehaviour::EnglishCompletion english = UnitBehaviour::EnglishCompletion::Bracketed);

// The unit's completion text for a command line, in its firmware language:
// " COMANDO [WORD] ESEGUITO" or " COMMAND [WORD] OK", answered at once.
Reply completionReply(const QString &commandLine, UnitLanguage language);

CommandHandler completionHandler(UnitLanguage language);
