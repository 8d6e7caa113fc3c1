// Adds an expansion module and, for a KM740 with four analog inputs (type 10), writes and
// reads the kinds of its inputs. The page starts in add mode, or in modify mode for the
// module the expansions list stored; a successful save passes to modify mode.

var AddExpansion = {
    configurableType: "10",
    offeredTypes: ["1", "7", "8", "10", "9"],
    // Most significant field first, as in the configuration byte.
    inputs: ["ai4", "ai3", "ai2", "ai1"],
    modifying: false,
    // The configuration byte the module holds as far as this visit knows (read from it or
    // written to it), or null.
    moduleHex: null,

    start: function () {
        var tipo = Dravik.byId("espansione_tipo");
        $.each(AddExpansion.offeredTypes, function (i, code) {
            $("<option></option>").val(code).text(TR850.espTipoToString(code)).appendTo(tipo);
        });
        if (PageStorage.local.text(StorageKeys.currentExpansionType) === AddExpansion.configurableType) {
            tipo.val(AddExpansion.configurableType);
            $("#espansione_indirizzo").val(PageStorage.local.text(StorageKeys.currentExpansionSlaveID));
            AddExpansion.modify();
        }
        AddExpansion.showInputs();
        tipo.on("change", AddExpansion.showInputs);
        $("#formEspansione").on("submit", AddExpansion.save);
        TR850.init().progress(AddExpansion.readConfiguration);
    },

    configurable: function () {
        return Dravik.byId("espansione_tipo").val() === AddExpansion.configurableType;
    },

    showInputs: function () {
        $("#analogInputConfiguration").toggle(AddExpansion.configurable());
    },

    // The module is fixed from now on: its type shows as text, its address can't change.
    modify: function () {
        AddExpansion.modifying = true;
        $(".h3-top span[data-i18n]").attr("data-i18n", "modify_expansion").text(i18n.t("modify_expansion"));
        var tipo = Dravik.byId("espansione_tipo").hide();
        Dravik.byId("espansione_tipo_fake").val(TR850.espTipoToString(tipo.val())).show();
        $("#espansione_indirizzo").prop("readonly", true);
    },

    // The module's own configuration, asked again at every model (re)load.
    readConfiguration: function () {
        if (!AddExpansion.modifying || !AddExpansion.configurable()) {
            return;
        }
        var module = { indirizzo: $("#espansione_indirizzo").val() };
        TR850.km740reqcfg(module).done(function () {
            TR850.km740getcfg().done(function (reply) {
                // A reply without the byte leaves what the module holds unknown.
                AddExpansion.moduleHex = String(reply).indexOf("KM740 CFG:") >= 0 ? TR850.tr850.hex : null;
                AddExpansion.showConfiguration(TR850.tr850.hex);
                // What the module answered is the form's saved state.
                UnsavedWork.baseline(document.getElementById("formEspansione"));
            });
        });
    },

    // A field the page has no option for (11, or no hexadecimal text) leaves its list
    // without a choice.
    showConfiguration: function (hex) {
        var fields = TR850.km740HexToCfg(hex);
        $.each(AddExpansion.inputs, function (i, id) {
            Dravik.byId(id).val(fields[id]);
        });
    },

    // The four lists as the configuration byte's fields, or the id of a list without a choice.
    configuration: function () {
        var fields = {};
        var missing = null;
        $.each(AddExpansion.inputs, function (i, id) {
            var value = Dravik.byId(id).val();
            if (value === null || value === undefined) {
                missing = id;
                return false;
            }
            fields[id] = value;
            return true;
        });
        return missing === null ? { fields: fields } : { missing: missing };
    },

    save: function (event) {
        event.preventDefault();
        var address = $("#espansione_indirizzo").val();
        var tipo = Dravik.byId("espansione_tipo").val();
        var names = [];
        var args = [];
        if (!AddExpansion.modifying) {
            if (!FieldCheck.accepts(["espansione_indirizzo"]) || !AddExpansion.addressFree(address)) {
                return;
            }
            names.push("addExpansion");
            args.push([{ tipo: tipo, indirizzo: address }]);
        }
        if (tipo === AddExpansion.configurableType) {
            var configuration = AddExpansion.configuration();
            if (configuration.missing !== undefined) {
                PageMessage.show(i18n.t("field_no_choice", { field: FieldCheck.label(configuration.missing) }));
                return;
            }
            var hex = TR850.km740CfgToHex(configuration.fields);
            // The byte the module already holds is not written again.
            if (AddExpansion.moduleHex === null || parseInt(AddExpansion.moduleHex, 16) !== parseInt(hex, 16)) {
                names.push("km740setcfg");
                args.push([{ indirizzo: address, hex: hex }]);
            }
        }
        // The check of the save reads the unit's configuration: the model's list of modules
        // is the unit's own afterwards.
        var modules = AddExpansion.held(tipo, address);
        PageMessage.save(names, args)
            .done(function () {
                AddExpansion.moduleHex = hex === undefined ? null : hex;
                AddExpansion.saved(tipo);
            })
            .fail(function () {
                AddExpansion.moduleHex = null;
                AddExpansion.failed(tipo, address, modules);
            });
    },

    // A new module's Modbus address is one a Modbus slave can have, and no other module's.
    addressFree: function (address) {
        var number = Number(address);
        if (number < 1 || number > 247) {
            return FieldCheck.refuse("espansione_indirizzo", i18n.t("expansion_address_range", { indirizzo: address }));
        }
        var other = TR850.tr850.espansioni.find(function (espansione) {
            return Number(espansione.indirizzo) === number;
        });
        if (other !== undefined) {
            var module = TR850.espTipoToString(other.tipo);
            return FieldCheck.refuse("espansione_indirizzo", i18n.t("expansion_address_used", {
                indirizzo: address,
                module: (module === undefined ? String(other.tipo) : module) + " (" + other.indirizzo + ")"
            }));
        }
        return true;
    },

    // How many modules of this type at this address the model holds.
    held: function (tipo, address) {
        return $.grep(TR850.tr850.espansioni, function (espansione) {
            return espansione.tipo == tipo && espansione.indirizzo == address;
        }).length;
    },

    // After a failed save the model holds what the unit holds (the check of a save makes it
    // the unit's when they differ). Once the unit has taken the module, a second ESPADD would
    // register it twice: the page goes on with that module.
    failed: function (tipo, address, before) {
        if (AddExpansion.modifying || AddExpansion.held(tipo, address) <= before) {
            return;
        }
        AddExpansion.modify();
        if (tipo !== AddExpansion.configurableType) {
            $("#addExpansion").hide();
        }
    },

    saved: function (tipo) {
        $("#configureInputs").show();
        if (!AddExpansion.modifying) {
            AddExpansion.modify();
        }
        if (tipo !== AddExpansion.configurableType) {
            $("#addExpansion").hide();
        }
    }
};

$(AddExpansion.start);
