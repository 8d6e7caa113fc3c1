// Tutorial page. Its steps are still to come; loading it already switches the
// start-up tutorial off, so the next start opens the general page.

var Tutorial = {
    start: function () {
        $("#menu a, #navBarTopRighCorner > li:not(.dropdown) a").on("click", false);
        if (typeof mainWindow !== "undefined" && mainWindow) {
            mainWindow.showTutorialOnStart = false;
        }
    }
};

$(Tutorial.start);
