#include "unitbehaviour.h"

#include <QtGlobal>
#include <functional>

namespace {

struct Profile {
    const char *name;
    std::function<void(UnitBehaviour &)> shape; // what the profile changes of the strict unit
};

// Every pause stays well under the 300 ms of quiet after which the tool takes a reply as
// ended: the slow unit is slow, not silent.
const Profile kProfiles[] = {
    {"strict", [](UnitBehaviour &) {}},
    {"paged-slow",
     [](UnitBehaviour &b) {
         b.linePaced = true;
         b.replyDelayMs = 100;
         b.pagePauseMs = 120;
         b.inPagePauseMs = 60;
         b.noticesBetweenPages = true;
         b.completion = UnitBehaviour::Completion::None;
         b.moduleAnswerMs = 2000;
         b.restartMs = 2000;
         b.escapeStopsOutput = true;
     }},
    {"terse",
     [](UnitBehaviour &b) {
         b.completion = UnitBehaviour::Completion::None;
         b.identityFields = 12;
         b.optionalFields = false;
         b.finalLineBreak = false;
     }},
    {"command-end",
     [](UnitBehaviour &b) { b.englishCompletion = UnitBehaviour::EnglishCompletion::CommandEnd; }},
    // The other reading of each command that units may read two ways.
    {"other-readings",
     [](UnitBehaviour &b) {
         b.thermostatDropsInput = true;
         b.deletionDropsRings = true;
         b.ruleUserByNameOnly = true;
     }},
};

} // namespace

int UnitBehaviour::identityFieldCount() const {
    return qBound(kFewestIdentityFields, identityFields, kAllIdentityFields);
}

UnitBehaviour UnitBehaviour::profile(const QString &name, bool *known) {
    UnitBehaviour behaviour;
    for (const Profile &profile : kProfiles) {
        if (name == QLatin1String(profile.name)) {
            profile.shape(behaviour);
            if (known)
                *known = true;
            return behaviour;
        }
    }
    if (known)
        *known = false;
    return behaviour;
}

QStringList UnitBehaviour::profileNames() {
    QStringList names;
    for (const Profile &profile : kProfiles)
        names << QLatin1String(profile.name);
    return names;
}
