// General settings, basic page. Its form is still to come; until then the page only
// sets up the serial link's part of the frame.

var GeneralBasic = {
    start: function () {
        SL.initWithGui();
    }
};

$(GeneralBasic.start);
