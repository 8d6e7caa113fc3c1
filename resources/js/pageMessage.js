// The page's own error box, above its forms: why a save did not go through (a field the
// unit cannot take, or the link's failure). Messages are shown as text.

var PageMessage = {
    box: function () {
        var box = $("#pageError");
        if (box.length === 0) {
            box = $("<div id='pageError' class='alert alert-error'></div>").hide();
            $("#content-page").prepend(box);
        }
        return box;
    },

    // An earlier success alert no longer tells how the last save went.
    show: function (text) {
        $("#command_sent_ok").hide();
        PageMessage.box().text(text).show();
    },

    hide: function () {
        PageMessage.box().hide().text("");
    },

    // A single operation rejects with its message, a batch with its failures (step index
    // to message).
    showFailures: function (failures) {
        if (typeof failures === "string") {
            PageMessage.show(failures);
            return;
        }
        var messages = [];
        $.each(failures, function (i, message) {
            messages.push(message);
        });
        PageMessage.show(messages.join(" "));
    },

    // A save starts: the last save's message goes; this one's failure will show.
    follow: function (promise) {
        PageMessage.hide();
        promise.fail(PageMessage.showFailures);
    }
};
