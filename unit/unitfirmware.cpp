/*
 * Interprets command lines against one UnitConfiguration and gives the unit's replies. The
 * constructor fills a table of commands for one language; handle() splits a line at spaces, sends
 * the dump request to DumpWriter and the rest to execute(), which checks the word, the password
 * and the arguments, runs the table's handler and adds report and completion lines. Effects that
 * take time are kept as deadlines: catchUp() settles those that are due, and handle() runs it
 * through restartLeftMs() before it looks at a line.
 */
#include "unitfirmware.h"

#include "commandhandler.h"

#include <QtMath>

namespace {

// The configuration stores a position in this list, not the speed: 9600 is stored as 1. Reordering
// it changes what stored ports mean.
const QStringList kBaudRates = {"4800", "9600", "19200", "38400", "57600", "115200"};

// The configuration dump is asked for with this word and "$$$$", in both languages.
const QLatin1String kDumpWord("DEVCONF");

// The digital input modes 0, 1 and 2 by their words, Italian and English.
struct ModeWord {
    const char *italian;
    const char *english;
};
// The position is the mode number that CONF DI stores, so the order is fixed.
const ModeWord kInputModes[] = {
    {"NORMALE", "NORMAL"}, {"CONTATORE", "COUNTER"}, {"RESET", "RESET"}};

// "ON" and "OFF" stand as they are written, in both languages.
bool isOn(const QString &word) {
    return word == QLatin1String("ON");
}
// Any word but ON gives 0, so callers check isOnOff() first to refuse the rest.
QString flag(const QString &word) {
    return isOn(word) ? QStringLiteral("1") : QStringLiteral("0");
}
bool isOnOff(const QString &word) {
    return isOn(word) || word == QLatin1String("OFF");
}

// Gives the first match or null. The pointer leads into the list itself, so that handlers can
// write through it, and must not be used after the list has grown or shrunk.
template <typename T, typename Match> T *findRecord(QList<T> &list, Match match) {
    for (T &record : list) {
        if (match(record))
            return &record;
    }
    return nullptr;
}

// The record whose number `n` is the given one: inputs, outputs, thermostats.
template <typename T> T *byNumber(QList<T> &list, const QString &n) {
    return findRecord(list, [&](const T &record) { return record.n == n; });
}

// Joins the arguments from `from` on: the free text that stands last.
QString rest(const QStringList &arguments, int from) {
    // handle() splits at single spaces and keeps empty parts, so joining restores double spaces in
    // the text. A start past the end gives an empty text.
    return arguments.mid(from).join(' ');
}

} // namespace

UnitFirmware::UnitFirmware(UnitLanguage language, LineBreaks breaks)
    : language(language), breaks(breaks), config(UnitConfiguration::factory(language)) {
    steadyClock.start();
    addCommands();
}

void UnitFirmware::setCompletionTexts(bool on) {
    shape.completion =
        on ? UnitBehaviour::Completion::EveryCommand : UnitBehaviour::Completion::None;
}

// Applies the deadlines that have passed. The restart comes first: it clears the waiting module
// answers, so a request made before it reports nothing afterwards.
void UnitFirmware::catchUp() {
    const qint64 now = nowMs();
    // A negative end means that no restart is waiting; setting it back makes one DEFAULT reset
    // once.
    if (restartEndsAtMs >= 0 && now >= restartEndsAtMs) {
        restartEndsAtMs = -1;
        resetToFactory();
    }
    for (auto answer = moduleAnswersAtMs.begin(); answer != moduleAnswersAtMs.end();) {
        if (answer.value() > now) {
            ++answer;
            continue;
        }
        // The module answers with the byte it holds when it answers.
        const UnitExpansion *module = nullptr;
        for (const UnitExpansion &e : config.espansioni) {
            if (e.indirizzo == answer.key() && e.tipo == QLatin1String("10"))
                module = &e;
        }
        // Without a type 10 module at that address the request is dropped and an earlier reported
        // byte stays.
        if (module)
            reportedBytes.insert(answer.key(), module->km740Config);
        answer = moduleAnswersAtMs.erase(answer);
    }
}

// Settles due work first: a restart whose time has passed is carried out here and gives 0.
int UnitFirmware::restartLeftMs() {
    catchUp();
    return restartEndsAtMs < 0 ? 0 : int(restartEndsAtMs - nowMs());
}

// The unit restarts with the factory configuration and remembers nothing of its modules.
void UnitFirmware::resetToFactory() {
    // The password returns to the factory one too, so the next protected command must carry that.
    // The behaviour in shape stays.
    config = UnitConfiguration::factory(language);
    selectedExpansion.clear();
    reportedBytes.clear();
    moduleAnswersAtMs.clear();
}

// The byte is read when the answer is due, not here, so a KM740SETCFG during the wait still shows
// in it. Without a delay the answer is settled before the command returns.
void UnitFirmware::askModule(const QString &address) {
    selectedExpansion = address;
    moduleAnswersAtMs.insert(address, nowMs() + shape.moduleAnswerMs);
    if (shape.moduleAnswerMs <= 0)
        catchUp();
}

QString UnitFirmware::eol() const {
    return breaks == LineBreaks::CrLf ? QStringLiteral("\r\n") : QStringLiteral("\n");
}

QString UnitFirmware::text(const char *italian, const char *english) const {
    return QString::fromLatin1(language == UnitLanguage::Italian ? italian : english);
}

// The completion line of a command other than the dump, or an empty text for none.
QString UnitFirmware::completion(const QString &word) const {
    if (shape.completion != UnitBehaviour::Completion::EveryCommand)
        return QString();
    return completionText(word, language, shape.englishCompletion);
}

// Only the word of the unit's language goes into the table. minArguments does not count the
// password. apply returns false to refuse a command; report, if there is one, gives the lines
// printed before the completion.
void UnitFirmware::add(const char *italian, const char *english, bool needsPassword,
                       int minArguments, Apply apply, Report report) {
    const char *word = language == UnitLanguage::Italian ? italian : english;
    commands.insert(QString::fromLatin1(word),
                    Command{needsPassword, minArguments, std::move(apply), std::move(report)});
}

// The dump word is not in the table, because handle() answers it itself, so it is added to the
// words without password.
QStringList UnitFirmware::commandWords(bool needsPassword) const {
    QStringList words;
    for (auto command = commands.cbegin(); command != commands.cend(); ++command) {
        if (command->needsPassword == needsPassword)
            words << command.key();
    }
    if (!needsPassword)
        words << kDumpWord;
    words.sort();
    return words;
}

QStringList UnitFirmware::inputModeWords() const {
    QStringList words;
    for (const ModeWord &mode : kInputModes)
        words << text(mode.italian, mode.english);
    return words;
}

Reply UnitFirmware::handle(const QString &commandLine) {
    // A restarting unit answers nothing, and the line is lost, not queued.
    if (restartLeftMs() > 0)
        return Reply();
    // The word stands as the unit writes it: no other letter case, no other language.
    const QStringList tokens = commandLine.split(QLatin1Char(' '));
    QString word = tokens.value(0);
    int argumentsFrom = 1;
    // CONF AI, CONF DI and CONF DO are one word in the table, so their arguments start one token
    // later. A lone CONF ends as an unknown command.
    if (word == QLatin1String("CONF") && tokens.size() > 1) {
        word += QLatin1Char(' ') + tokens.at(1);
        argumentsFrom = 2;
    }

    // The dollar signs stand where a password would. Without them the line goes on to execute(),
    // whose table lacks the word.
    if (word == kDumpWord && tokens.value(1) == QLatin1String("$$$$"))
        return DumpWriter(breaks, language, shape).write(config);
    return Reply{ReplyChunk{0, lines(execute(word, tokens, argumentsFrom))}};
}

// A reply other than the dump: a line break, then its lines.
QByteArray UnitFirmware::lines(const QStringList &answer) const {
    // An answer without lines still sends the breaks alone: two, or one with finalLineBreak off.
    return (eol() + answer.join(eol()) + (shape.finalLineBreak ? eol() : QString())).toUtf8();
}

// Runs one command; a refused one changes nothing.
QStringList UnitFirmware::execute(const QString &word, const QStringList &tokens,
                                  int argumentsFrom) {
    if (!commands.contains(word))
        return {text("COMANDO SCONOSCIUTO", "UNKNOWN COMMAND")};
    const Command &command = commands.value(word);
    if (command.needsPassword) {
        if (tokens.value(argumentsFrom) != config.password)
            return {text("PASSWORD ERRATA", "WRONG PASSWORD")};
        ++argumentsFrom;
    }
    const QStringList arguments = tokens.mid(argumentsFrom);
    // The dump separates fields with apostrophes: no stored text may hold one.
    const bool clean = !tokens.join(' ').contains(QLatin1Char('\''));
    // The order matters: apply runs last, once at least minArguments are there. That lets handlers
    // read those with at(); later ones need value() or rest(). A handler must finish its checks
    // before its first write, or a refused command would leave changes behind.
    if (!clean || arguments.size() < command.minArguments || !command.apply(*this, arguments))
        return {text("PARAMETRI ERRATI", "WRONG PARAMETERS")};
    QStringList answer = command.report ? command.report(*this) : QStringList();
    const QString done = completion(word);
    if (!done.isEmpty())
        answer << done;
    return answer;
}

// Shows the byte last reported for the address last asked, or 00 before an answer has come. In a
// factory unit KM740REQCFG for address 12 makes it 91.
QStringList UnitFirmware::km740Report() const {
    return {QStringLiteral("CMD:KM740GETCFG %1").arg(config.password),
            QStringLiteral("KM740 CFG: %1")
                .arg(reportedBytes.value(selectedExpansion, QStringLiteral("00")))};
}

// Outputs and plain inputs show the stored state, not their words; counters show their count. A
// factory unit's lines include AI1: 25 m, TEMP1: 21.5 C, DI3: 1250 and DO2: 1.
QStringList UnitFirmware::statusReport() const {
    QStringList report{QStringLiteral("CMD:") + text("STATO", "STAT")};
    for (const UnitAnalogInput &a : config.ais)
        report << QStringLiteral("AI%1: %2 %3").arg(a.n, a.stato, a.um);
    for (const UnitThermostat &t : config.termostati)
        report << QStringLiteral("%1: %2 C").arg(t.etichetta, t.stato);
    for (const UnitDigitalInput &d : config.dis)
        report << QStringLiteral("DI%1: %2").arg(d.n, d.modo == "1" ? d.count : d.stato);
    for (const UnitDigitalOutput &o : config.dos)
        report << QStringLiteral("DO%1: %2").arg(o.n, o.stato);
    return report;
}

// The handlers outlive this function, so they capture its helpers and field pointers by value and
// get the unit as a parameter.
void UnitFirmware::addCommands() {
    using A = const Arguments &;
    auto setText = [](QString UnitConfiguration::*field) {
        return [field](UnitFirmware &f, A a) {
            f.config.*field = a.at(0);
            return true;
        };
    };
    auto setFlag = [](QString UnitConfiguration::*field) {
        return [field](UnitFirmware &f, A a) {
            if (!isOnOff(a.at(0)))
                return false;
            f.config.*field = flag(a.at(0));
            return true;
        };
    };
    add("NOME", "NAME", true, 1, setText(&UnitConfiguration::nome));
    add("NUMERO", "NUMBER", true, 1, setText(&UnitConfiguration::numero));
    add("CENTRO", "CENTER", true, 1, setText(&UnitConfiguration::centro));
    add("ALLARMI", "ALARM", true, 1, setFlag(&UnitConfiguration::allarmi));
    add("CONFERMA", "CONFIRM", true, 1, setFlag(&UnitConfiguration::conferma));
    add("ABILITATUTTI", "ALL", true, 1, setFlag(&UnitConfiguration::abilitaTutti));
    add("STATOBOOT", "BOOT", true, 1, setFlag(&UnitConfiguration::statoBoot));
    add("SOLOMODEM", "MODEMONLY", true, 1, setFlag(&UnitConfiguration::soloModem));
    // Switched on, the alarms are sent again every period: the unit needs one.
    add("RESETALLARMI", "RESETALARM", true, 1, [](UnitFirmware &f, A a) {
        if (!isOnOff(a.at(0)))
            return false;
        // OFF needs no period and leaves the old one. ON without a number is refused before
        // anything is stored; ON 600 stores both.
        if (isOn(a.at(0))) {
            bool number = false;
            a.value(1).toUInt(&number);
            if (!number)
                return false;
            f.config.resetPeriod = a.at(1);
        }
        f.config.resetOnOff = flag(a.at(0));
        return true;
    });
    add("ESEGUICOMANDO", "RUN", true, 4, [](UnitFirmware &f, A a) {
        // The rule keeps the user's number, also when the command names the user.
        const bool byNameOnly = f.shape.ruleUserByNameOnly;
        // In a factory unit MARIO is stored as +393401111111. A text that matches no user is kept
        // as it stands, or refused when only names are taken.
        const UnitUser *user = findRecord(f.config.utenti, [&](const UnitUser &u) {
            return u.nome == a.at(2) || (!byNameOnly && u.numero == a.at(2));
        });
        if (byNameOnly && !user)
            return false;
        f.config.eseguiComando = {true, a.at(0), a.at(1), user ? user->numero : a.at(2),
                                  rest(a, 3)};
        return true;
    });
    add("SETPORT", "SETPORT", true, 5, [](UnitFirmware &f, A a) {
        // A port text containing 232 means RS-232, any other RS-485. A rate not in the list is
        // stored as 1, a parity other than N or O as 2: 57600 and E become 4 and 2.
        UnitSerialPort &port = a.at(0).contains("232") ? f.config.rs232 : f.config.rs485;
        const int rate = kBaudRates.indexOf(a.at(1));
        const QString parity = a.at(2) == "N" ? "0" : a.at(2) == "O" ? "1" : "2";
        port = {QString::number(rate < 0 ? 1 : rate), parity, a.at(3), a.at(4)};
        return true;
    });
    // The factory configuration takes effect when the restart that follows the answer ends.
    add("DEFAULT", "DEFAULT", true, 0, [](UnitFirmware &f, A) {
        // With a restart time the old configuration stays until catchUp() finds the end reached.
        if (f.shape.restartMs > 0)
            f.restartEndsAtMs = f.nowMs() + f.shape.restartMs;
        else
            f.resetToFactory();
        return true;
    });
    add("NUOVO", "ADD", true, 4, [](UnitFirmware &f, A a) {
        // Adding a known number replaces that user, and the new record comes last. Loop and ring
        // start at 0 again, so RING has to follow NUOVO, not precede it.
        f.config.utenti.erase(
            std::remove_if(f.config.utenti.begin(), f.config.utenti.end(),
                           [&](const UnitUser &u) { return u.numero == a.at(0); }),
            f.config.utenti.end());
        f.config.utenti << UnitUser{
            a.at(0), a.at(1), a.at(2), a.at(3), "0", "0", rest(a, 4).trimmed()};
        return true;
    });
    add("CANCELLA", "DELETE", true, 1, [](UnitFirmware &f, A a) {
        // The argument may be a name or a number, but rings hold numbers, so the numbers are
        // collected before the users go. A name shared by several users deletes them all; one that
        // matches nobody still succeeds.
        QStringList deleted;
        for (const UnitUser &u : f.config.utenti) {
            if (u.nome == a.at(0) || u.numero == a.at(0))
                deleted << u.numero;
        }
        f.config.utenti.erase(
            std::remove_if(f.config.utenti.begin(), f.config.utenti.end(),
                           [&](const UnitUser &u) { return deleted.contains(u.numero); }),
            f.config.utenti.end());
        if (f.shape.deletionDropsRings)
            f.config.squilli.erase(
                std::remove_if(f.config.squilli.begin(), f.config.squilli.end(),
                               [&](const UnitRing &r) { return deleted.contains(r.numero); }),
                f.config.squilli.end());
        return true;
    });
    add("SQUILLO", "ONRING", true, 3, [](UnitFirmware &f, A a) {
        // Output and phone number together identify a ring: a second command for the pair changes
        // the mode in place. Neither is looked up among the outputs or users.
        UnitRing *ring = findRecord(f.config.squilli, [&](const UnitRing &r) {
            return r.n == a.at(0) && r.numero == a.at(1);
        });
        if (ring)
            ring->modo = a.at(2);
        else
            f.config.squilli << UnitRing{a.at(0), a.at(1), a.at(2)};
        return true;
    });
    add("RING", "RING", true, 2, [](UnitFirmware &f, A a) {
        UnitUser *user =
            findRecord(f.config.utenti, [&](const UnitUser &u) { return u.numero == a.at(0); });
        if (!user || !isOnOff(a.at(1)))
            return false;
        user->ring = flag(a.at(1));
        return true;
    });
    auto thermostatFlag = [](QString UnitThermostat::*field) {
        return [field](UnitFirmware &f, A a) {
            UnitThermostat *t = byNumber(f.config.termostati, a.at(0));
            if (!t || !isOnOff(a.at(1)))
                return false;
            t->*field = flag(a.at(1));
            return true;
        };
    };
    add("TERMOSTATO", "THERM", false, 2, thermostatFlag(&UnitThermostat::termostato));
    add("MESSTERM", "MESSTHERM", false, 2, thermostatFlag(&UnitThermostat::messterm));
    auto counter = [](const char *enable) {
        return [enable](UnitFirmware &f, A a) {
            // Only an input in mode 1 can be started or stopped: in a factory unit START 3 works
            // and START 1 is refused.
            UnitDigitalInput *d = findRecord(f.config.dis, [&](const UnitDigitalInput &x) {
                return x.n == a.at(0) && x.modo == "1";
            });
            if (d)
                d->enable = QString::fromLatin1(enable);
            return d != nullptr;
        };
    };
    add("START", "START", false, 1, counter("1"));
    add("STOP", "STOP", false, 1, counter("0"));
    auto output = [](const char *state) {
        return [state](UnitFirmware &f, A a) {
            UnitDigitalOutput *o = findRecord(
                f.config.dos, [&](const UnitDigitalOutput &x) { return x.n == a.at(0); });
            if (o)
                o->stato = QString::fromLatin1(state);
            return o != nullptr;
        };
    };
    add("ON", "ON", false, 1, output("1"));
    add("OFF", "OFF", false, 1, output("0"));
    add(
        "STATO", "STAT", false, 0, [](UnitFirmware &, A) { return true; },
        [](const UnitFirmware &f) { return f.statusReport(); });

    // This erases the thermostat with the same number, so for an input that is to be one, SETTERM
    // must come after CONF AI.
    add("CONF AI", "CONF AI", true, 6, [](UnitFirmware &f, A a) {
        // A measuring input is no thermostat any more.
        f.config.termostati.erase(
            std::remove_if(f.config.termostati.begin(), f.config.termostati.end(),
                           [&](const UnitThermostat &t) { return t.n == a.at(0); }),
            f.config.termostati.end());
        UnitAnalogInput input{
            a.at(0), a.at(1), a.at(2).toLongLong(), a.at(3).toLongLong(), a.at(4), rest(a, 5), "0"};
        if (UnitAnalogInput *old = findRecord(
                f.config.ais, [&](const UnitAnalogInput &x) { return x.n == a.at(0); })) {
            input.stato = old->stato;
            *old = input;
        } else {
            f.config.ais << input;
        }
        return true;
    });
    add("SETTERM", "SETTHERM", true, 7, [](UnitFirmware &f, A a) {
        // A new thermostat starts with termostato 1, messterm 0 and state 20.0. A known one keeps
        // its own three values, as the command has no arguments for them.
        UnitThermostat term{a.at(0), a.at(1), a.at(2), a.at(3), a.at(4),
                            a.at(5), a.at(6), "1",     "0",     "20.0"};
        if (UnitThermostat *old = findRecord(
                f.config.termostati, [&](const UnitThermostat &x) { return x.n == a.at(0); })) {
            term.termostato = old->termostato;
            term.messterm = old->messterm;
            term.stato = old->stato;
            *old = term;
        } else {
            f.config.termostati << term;
        }
        if (f.shape.thermostatDropsInput) {
            f.config.ais.erase(
                std::remove_if(f.config.ais.begin(), f.config.ais.end(),
                               [&](const UnitAnalogInput &x) { return x.n == a.at(0); }),
                f.config.ais.end());
        } else if (UnitAnalogInput *input = byNumber(f.config.ais, a.at(0))) {
            // The input keeps its decimals: the thermostat's range stands in the input's scale.
            const double scale = qPow(10.0, input->decimali.toInt());
            input->etichetta = a.at(1);
            // Rounding is needed because a product may fall just below a whole number: 0.29 times
            // 100 gives 28.999..., which truncation would make 28. With one decimal, 21.5 becomes
            // 215.
            input->rawMin = qRound64(a.at(2).toDouble() * scale);
            input->rawMax = qRound64(a.at(3).toDouble() * scale);
            input->um = QStringLiteral("C");
        }
        return true;
    });
    add("ALLARMEAI", "ALARMAI", true, 7, [](UnitFirmware &f, A a) {
        UnitAnalogAlarm alarm{a.at(0), a.at(1), a.at(2), a.at(3),
                              a.at(4), a.at(5), a.at(6), rest(a, 7)};
        // Number and letter together identify the alarm, so A and B of one input are kept apart.
        // The message may be missing.
        if (UnitAnalogAlarm *old = findRecord(f.config.allarmiAi, [&](const UnitAnalogAlarm &x) {
                return x.n == alarm.n && x.AB == alarm.AB;
            }))
            *old = alarm;
        else
            f.config.allarmiAi << alarm;
        return true;
    });
    add("CONF DI", "CONF DI", true, 5, [](UnitFirmware &f, A a) {
        UnitDigitalInput *d = byNumber(f.config.dis, a.at(0));
        if (!d)
            return false;
        const int mode = f.inputModeWords().indexOf(a.at(2));
        if (mode < 0)
            return false;
        const QString modo = QString::number(mode);
        // An input that turns into a counter starts from zero, with no output and enable 0. One
        // that already counts keeps its values, so CONF DI with the counter word may follow
        // CONTATORE without losing them.
        if (modo == "1" && d->modo != "1")
            *d = UnitDigitalInput{d->n, d->etichetta, "1", d->mnem0, d->mnem1, "0",
                                  "0",  "0",          "0", "",       "0"};
        d->etichetta = a.at(1);
        d->modo = modo;
        d->mnem0 = a.at(3);
        d->mnem1 = a.at(4);
        return true;
    });
    add("CONTATORE", "COUNTER", true, 4, [](UnitFirmware &f, A a) {
        UnitDigitalInput *d = byNumber(f.config.dis, a.at(0));
        if (!d)
            return false;
        d->modo = "1";
        d->count = a.at(1);
        // The command gives minutes, the unit holds seconds: 60 is stored as 3600, and
        // toModelJson() turns it back.
        d->periodSeconds = QString::number(a.at(2).toLongLong() * 60);
        d->fineConteggio = a.at(3);
        d->out = a.value(4);
        // An input that was no counter may have no enable yet; it then stays at 0 until START.
        if (d->enable.isEmpty())
            d->enable = "0";
        return true;
    });
    add("ALLARMEDI", "ALARMDI", true, 3, [](UnitFirmware &f, A a) {
        UnitDigitalAlarm alarm{a.at(0), a.at(1), a.at(2), rest(a, 3)};
        if (UnitDigitalAlarm *old = findRecord(f.config.allarmiDi, [&](const UnitDigitalAlarm &x) {
                return x.n == alarm.n && x.HL == alarm.HL;
            }))
            *old = alarm;
        else
            f.config.allarmiDi << alarm;
        return true;
    });
    add("CONF DO", "CONF DO", true, 7, [](UnitFirmware &f, A a) {
        UnitDigitalOutput *o = byNumber(f.config.dos, a.at(0));
        // The position is the mode: PULSEO gives 2. These words are the same in both languages.
        const int modo = QStringList{"OPEN", "CLOSE", "PULSEO", "PULSEC"}.indexOf(a.at(2));
        if (!o || modo < 0)
            return false;
        o->etichetta = a.at(1);
        o->modo = QString::number(modo);
        o->mnem0 = a.at(3);
        o->mnem1 = a.at(4);
        o->ritardo = a.at(5);
        // A space at the end of the line makes an empty seventh argument, which passes the count
        // and leaves the pulse empty.
        o->impulso = a.value(6);
        return true;
    });
    add("ESPADD", "EXPADD", true, 2, [](UnitFirmware &f, A a) {
        f.config.espansioni << UnitExpansion{a.at(0), a.at(1)};
        return true;
    });
    // Removes all modules, as the command names no address. Forgetting the selection, bytes and
    // waiting answers keeps a module added later at the same address from showing old values.
    add("ESPDEL", "EXPDEL", true, 0, [](UnitFirmware &f, A) {
        f.config.espansioni.clear();
        f.selectedExpansion.clear();
        f.reportedBytes.clear();
        f.moduleAnswersAtMs.clear();
        return true;
    });
    auto km740 = [](UnitFirmware &f, const QString &address) {
        return findRecord(f.config.espansioni, [&](const UnitExpansion &e) {
            return e.indirizzo == address && e.tipo == "10";
        });
    };
    add("KM740SETCFG", "KM740SETCFG", true, 2, [km740](UnitFirmware &f, A a) {
        UnitExpansion *module = km740(f, a.at(0));
        if (!module)
            return false;
        // Only the module's own byte changes: KM740GETCFG goes on showing the reported one until a
        // KM740REQCFG has been answered.
        module->km740Config = a.at(1).toUpper();
        return true;
    });
    add("KM740REQCFG", "KM740REQCFG", true, 1, [km740](UnitFirmware &f, A a) {
        if (!km740(f, a.at(0)))
            return false;
        f.askModule(a.at(0));
        return true;
    });
    // Takes no address: it reports the module that the last KM740REQCFG chose.
    add(
        "KM740GETCFG", "KM740GETCFG", true, 0, [](UnitFirmware &, A) { return true; },
        [](const UnitFirmware &f) { return f.km740Report(); });
}
