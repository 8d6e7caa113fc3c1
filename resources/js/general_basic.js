// General settings, basic page. Its form is still to come; until then the page only
// starts the device model, which sets up the serial link's part of the frame.

var GeneralBasic = {
    start: function () {
        TR850.init();
    }
};

$(GeneralBasic.start);
