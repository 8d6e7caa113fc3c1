// Tutorial page: five steps with a pager, Finish on the last. Steps 1 and 2 explain the top bar and the menu, and
// dim everything else. Loading the page switches the start-up tutorial off.

var Tutorial = {
    lastStep: 4,
    fadeMs: 400,
    dimmedOpacity: 0.5,
    step: 0,
    // Element groups that a step keeps bright: the top bar, the menu, the step text.
    groups: {},
    dimmed: $(),

    start: function () {
        // The frame is only shown here: its menu and icons lead nowhere.
        $("#menu a, #navBarTopRighCorner > li:not(.dropdown) a").on("click", false);
        Tutorial.groups = {
            topBar: Tutorial.group("page_top_bar"),
            menu: Tutorial.group("menu"),
            content: Tutorial.group("content-page")
        };
        $("#tutorial_next").on("click", function (event) {
            event.preventDefault();
            Tutorial.go(Tutorial.step + 1);
        });
        $("#tutorial_prev").on("click", function (event) {
            event.preventDefault();
            Tutorial.go(Tutorial.step - 1);
        });
        Tutorial.updatePager();
        // On every load, also from the help menu: the next start opens the general page.
        if (typeof mainWindow !== "undefined" && mainWindow) {
            mainWindow.showTutorialOnStart = false;
        }
    },

    // The element, its descendants and its ancestors.
    group: function (id) {
        var element = $(document.getElementById(id));
        return element.add(element.find("*")).add(element.parents());
    },

    go: function (step) {
        if (step < 0 || step > Tutorial.lastStep) {
            return;
        }
        $("#step" + Tutorial.step).addClass("dn");
        Tutorial.step = step;
        $("#step" + step).removeClass("dn");
        Tutorial.highlight();
        Tutorial.updatePager();
    },

    // What a step keeps bright besides its own text, or null when nothing is dimmed.
    highlighted: function () {
        if (Tutorial.step === 1) {
            return Tutorial.groups.topBar;
        }
        if (Tutorial.step === 2) {
            return Tutorial.groups.menu;
        }
        return null;
    },

    // Everything outside the kept groups goes to half opacity. Only the outermost such
    // elements fade, so that nested ones do not darken one another further.
    highlight: function () {
        var kept = Tutorial.highlighted();
        var dim = $();
        if (kept !== null) {
            kept = kept.add(Tutorial.groups.content);
            dim = $("body *").filter(function () {
                return kept.index(this) < 0 && kept.index(this.parentNode) >= 0;
            });
        }
        Tutorial.dimmed.not(dim).stop(true).animate({ opacity: 1 }, Tutorial.fadeMs);
        dim.stop(true).animate({ opacity: Tutorial.dimmedOpacity }, Tutorial.fadeMs);
        Tutorial.dimmed = dim;
    },

    // The disabled look only: the step limits are what stop the movement. On the last step
    // Finish stands where Next was and leads to the general page.
    updatePager: function () {
        var last = Tutorial.step === Tutorial.lastStep;
        $("#tutorial_prev").parent().toggleClass("disabled", Tutorial.step === 0);
        $("#tutorial_next").parent().toggleClass("disabled", last).toggle(!last);
        $("#tutorial_finish").parent().toggle(last);
    }
};

$(Tutorial.start);
