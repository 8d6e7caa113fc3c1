#pragma once

#include "unitprotocol.h"

enum class UnitLanguage { Italian, English };

// The unit's completion text for a command line, in its firmware language:
// " COMANDO [WORD] ESEGUITO" or " COMMAND [WORD] OK", answered at once.
Reply completionReply(const QString &commandLine, UnitLanguage language);

CommandHandler completionHandler(UnitLanguage language);
