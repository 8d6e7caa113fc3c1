// Factory reset, behind a question that names the unit it erases: the unit is read when the
// question opens, so the name, number and firmware shown are those of the unit plugged in
// now, not of the one last stored. "Back up first" saves the unit's backup as the Backup tab
// does, then asks again. The dialog closes at once on Yes; the outcome shows through the busy
// overlay and the alerts.

var FactoryReset = {
    start: function () {
        $("#default").on("click", FactoryReset.ask);
        $("#modalDefaultBackup").on("click", FactoryReset.backUp);
        $("#modalDefaultYes").on("click", FactoryReset.confirm);
        TR850.init();
    },

    // A unit that does not answer is not asked about: its reset could not go through either.
    ask: function () {
        if (SL.busy()) {
            return;
        }
        PageMessage.hide();
        $("#resetBackupSaved").hide();
        PageMessage.readUnit().done(FactoryReset._show).fail(PageMessage.show);
    },

    _show: function (model) {
        $("#resetUnitName").text(model.nome);
        $("#resetUnitNumber").text(model.numero);
        $("#resetUnitFirmware").text(model.versione.fw);
        $("#modalDefault").modal("show");
    },

    // The question comes back with the unit as read for the backup and where it went; a
    // cancelled file dialog brings it back too, without a backup named.
    backUp: function () {
        $("#modalDefault").modal("hide");
        UnitBackup.save()
            .done(function (model, path) {
                $("#resetBackupPath").text(path);
                $("#resetBackupSaved").toggle(path !== "");
                FactoryReset._show(model);
            })
            .fail(PageMessage.show);
    },

    confirm: function () {
        $("#modalDefault").modal("hide");
        PageMessage.follow(TR850._default(), "alert_factory_reset");
    }
};

$(FactoryReset.start);
