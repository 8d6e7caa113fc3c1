// The front-end libraries of the bundle, made from the packages pinned in package-lock.json.
// The frame loads them, the asset build writes them and the page tests load them, all from
// this one list. CommonJS, so that the page tests can require it as the tools import it.
'use strict';

// The pages load these exact file names, so the installed versions must match them.
const PACKAGES = {
    jquery: '1.12.4',
    'bootstrap-2.3.2': '1.0.0',
    'i18next-client': '1.7.7',
};

// Bootstrap's own build order of its plugins.
const BOOTSTRAP_PLUGINS = [
    'transition', 'alert', 'button', 'carousel', 'collapse', 'dropdown', 'modal',
    'tooltip', 'popover', 'scrollspy', 'tab', 'typeahead', 'affix',
];

// Each library script: its path in the bundle, and the files under node_modules joined into
// it without a separator, in this order.
const LIBRARY_SCRIPTS = {
    jquery: { path: 'js/jquery-1.12.4.min.js', parts: ['jquery/dist/jquery.min.js'] },
    bootstrap: { path: 'js/bootstrap.js', parts: BOOTSTRAP_PLUGINS.map((p) => `bootstrap-2.3.2/js/bootstrap-${p}.js`) },
    i18next: { path: 'js/i18next-1.7.4.min.js', parts: ['i18next-client/release/i18next-1.7.4.min.js'] },
};

module.exports = { PACKAGES, LIBRARY_SCRIPTS };
