// The users list: one row per user of the unit, a round marker that picks the user to
// delete (after a question that names the user), and the way to the user page for a new
// user or for the user of a row.

var Users = {
    // The unit holds at most this many users.
    maxUsers: 30,

    start: function () {
        $("#addUtente").on("click", Users.add);
        $("#deleteUtente").on("click", Users.ask);
        $("#modalDeleteUserYes").on("click", Users.deleteMarked);
        $("#tableUtenti")
            .on("click", "td:last-child", Users.mark)
            .on("click", "td:not(:last-child)", Users.open);
        TR850.init().progress(Users.refresh);
        PageStorage.local.remove(StorageKeys.currentUserNumber);
    },

    refresh: function () {
        var body = $("#tableUtenti").empty();
        $.each(TR850.tr850.utenti, function (i, utente) {
            var marker = $("<i class='icon-radio-button unchecked' name='delete_user'></i>").attr("value", utente.numero);
            $("<tr></tr>")
                .css("cursor", "pointer")
                .append($("<td></td>").text(utente.nome))
                .append($("<td></td>").text(utente.numero))
                .append($("<td></td>").text(TR850.livelloUtenteToString(utente.livello)))
                .append($("<td class='tac'></td>").append(marker))
                .appendTo(body);
        });
        $("#addUtente").toggle(TR850.tr850.utenti.length < Users.maxUsers);
    },

    add: function (event) {
        event.preventDefault();
        PageStorage.local.remove(StorageKeys.currentUserNumber);
        Dravik.go("user.html");
    },

    // The marker cell marks its row only; at most one row is marked.
    mark: function () {
        $("#tableUtenti .icon-radio-button").removeClass("checked").addClass("unchecked");
        $(this).children(".icon-radio-button").removeClass("unchecked").addClass("checked");
    },

    open: function () {
        var numero = $(this).closest("tr").find(".icon-radio-button").attr("value");
        PageStorage.local.setText(StorageKeys.currentUserNumber, numero);
        Dravik.go("user.html");
    },

    marked: function () {
        return $("#tableUtenti .icon-radio-button.checked");
    },

    // The question names the user as the marked row shows it.
    ask: function () {
        var marked = Users.marked();
        if (marked.length === 0) {
            return;
        }
        var nome = marked.closest("tr").children("td").first().text();
        $("#modalDeleteUserQuestion").text(i18n.t("delete_user_question", { nome: nome, numero: marked.attr("value") }));
        $("#modalDeleteUser").modal("show");
    },

    deleteMarked: function () {
        $("#modalDeleteUser").modal("hide");
        PageMessage.save(["deleteUser"], [[Users.marked().attr("value")]]).always(Users.refresh);
    }
};

$(Users.start);
