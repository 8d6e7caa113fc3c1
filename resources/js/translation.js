// The language switching of every page. Its texts, one file a language in resources/i18n/,
// are handed to `Translation.texts` by the build (resources/tools/texts.mjs), which adds
// them at the end of this script.

var Translation = {
    // The i18next resource store: for each language, { translation: { key: text } }.
    texts: {},

    // Codes that the language menu items set.
    menuLanguages: {
        lang_en: "en-US",
        lang_it: "it-IT",
        lang_de: "de-DE"
    },

    // First document-ready handler of every page. Without a language of its own the
    // library starts from the one it remembered earlier in this run (its session
    // cookie), else from the browser's language.
    start: function () {
        i18n.init({ resStore: Translation.texts, fallbackLng: "en" }, Translation.translatePage);
        $.each(Translation.menuLanguages, function (id, code) {
            $(document.getElementById(id)).on("click", function (event) {
                event.preventDefault();
                Translation.choose(code);
            });
        });
    },

    translatePage: function () {
        $(document.documentElement).i18n();
        $("#currentLang").text(i18n.lng());
    },

    choose: function (code) {
        i18n.setLng(code);
        Translation.translatePage();
        if (typeof mainWindow !== "undefined" && mainWindow && typeof mainWindow.changeLang === "function") {
            mainWindow.changeLang(i18n.lng());
        }
    }
};

$(Translation.start);
