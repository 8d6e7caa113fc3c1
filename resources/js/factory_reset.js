// Factory reset, behind a confirmation. The dialog closes at once on Yes; the outcome shows
// through the busy overlay and the alerts.

var FactoryReset = {
    start: function () {
        $("#default").on("click", function () {
            $("#modalDefault").modal("show");
        });
        $("#modalDefaultYes").on("click", FactoryReset.confirm);
        TR850.init();
    },

    confirm: function () {
        $("#modalDefault").modal("hide");
        PageMessage.follow(TR850._default(), "alert_factory_reset");
    }
};

$(FactoryReset.start);
