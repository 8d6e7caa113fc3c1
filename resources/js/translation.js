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

    // First document-ready handler of every page. The language the user chose last, in this
    // run or an earlier one, else the browser's.
    start: function () {
        var chosen = PageStorage.local.text(StorageKeys.language);
        var options = { resStore: Translation.texts, fallbackLng: "en" };
        if (chosen !== null) {
            options.lng = chosen;
        }
        i18n.init(options, Translation.translatePage);
        $.each(Translation.menuLanguages, function (id, code) {
            $(document.getElementById(id)).on("click", function (event) {
                event.preventDefault();
                Translation.choose(code);
            });
        });
    },

    translatePage: function () {
        $(document.documentElement).i18n();
        $("#currentLang").text(Translation.nameShown());
    },

    // The language the page shows, by its name in itself as its menu item has it: English
    // for one the menu has not (the texts fall back to English).
    nameShown: function () {
        var item = $(document.getElementById("lang_" + String(i18n.lng()).split("-")[0].toLowerCase()));
        return item.length > 0 ? item.text() : $(document.getElementById("lang_en")).text();
    },

    // Texts a page put together itself are told by "changed" on Translation, to put them
    // together again in the new language.
    choose: function (code) {
        i18n.setLng(code);
        PageStorage.local.setText(StorageKeys.language, i18n.lng());
        Translation.translatePage();
        $(Translation).triggerHandler("changed");
        if (typeof mainWindow !== "undefined" && mainWindow && typeof mainWindow.changeLang === "function") {
            mainWindow.changeLang(i18n.lng());
        }
    }
};

$(Translation.start);
