"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { CookieJar } = require("jsdom");
const { bundle, readBundled, pageScripts, loadPage } = require("./harness");

// The table's keys in their agreed order.
const KEYS = `general name phone_number service_center alarms send_alarms_periodically
    send_confirm_messages enable_all send_boot_status only_modem save enable users io expansions info
    signal version_hw version_fw refresh_values factory_reset factory_reset_question quick_settings
    inputs_and_outputs no_alarms only_sms_alarms only_ring_alarms both_sms_and_ring privilegies
    read_only standard_user administrator variables available_variables selected_variables ring_mode
    disable turn_on turn_off toggle ring_send_status back delete add delete_all_expansions
    modbus_address type digital_output mode open close pulse_open pulse_close label_open label_close
    delay pulse_duration digital_input normal counter reset start stop end sending_frequency no_one
    configure_alarm_high configure_alarm_low digital_input_alarm high low message execute_command user
    send sender console_time analog_input thermostat threshold units decimals configure_alarm_a
    configure_alarm_b analog_input_alarm alarm condition turn_on_if_in_alarm_turn_off_otherwise
    add_expansion min max command no yes port speed parity data_bits stop_bits password connect
    send_config_messages serial_port advanced even odd lang send_sms p_none one two system
    configure_inputs upgrade attention select_file status value tutorial previous skip next header
    header_desc wrench_desc lang_desc console_desc help_desc menu general_desc io_desc users_desc
    expansions_desc system_desc app app_desc additional_resources web tutorial_welcome_1
    tutorial_welcome_2 tutorial_welcome_3 tutorial_welcome_4_1 tutorial_welcome_4_2 pelinor_version
    current_value command_sent_ok command_sent_error seconds connection_type serial USB basic
    analog_input_configuration ai1 ai2 ai3 ai4 modify_expansion`.split(/\s+/);
// Keys added since, in their order after the agreed ones.
const ADDED_KEYS = `backup backup_desc save_backup restore clone copy_identity field unit_value file_value apply cancel
    backup_saved backup_same backup_restored backup_user_lost upgrade_backup_saved upgrade_backup_none
    upgrade_backup_failed restore_configuration upgrade_backup_ready connect_to_compare upgrade_reading_unit
    upgrade_backup_unit upgrade_backup_read_at upgrade_waiting_unit upgrade_version_same
    backup_unit_only remove_unit_only key_refused user_number_taken delete_user_question rule_user_ambiguous
    threshold_out_of_range expansion_address_range expansion_address_used full_reply_window console_rows_dropped
    console_save_log console_copy console_clear console_command_file console_find console_stop console_log_saved
    console_file_error console_copied console_control_character console_apostrophe console_typed_refused
    console_line_refused console_too_many_commands console_no_commands console_file_refused console_run_progress
    console_run_stopped console_run_failed diagnose_connection diag_copy diag_ports diag_no_ports
    diag_fix diag_unit_found diag_unit_not_found diag_port_configured diag_port_missing diag_no_port_chosen
    diag_access_ok diag_access_denied diag_port_free diag_port_held diag_port_locked diag_stale_lock
    diag_holders_unknown diag_rule_installed diag_rule_missing diag_modemmanager_not_running
    diag_modemmanager_ignores_unit diag_modemmanager_may_probe diag_brltty_installed diag_brltty_absent
    diag_fix_plug_unit diag_fix_choose_port diag_fix_join_group diag_fix_log_in_again diag_fix_grant_access
    diag_fix_close_program diag_fix_remove_lock diag_fix_look_as_root diag_fix_install_rule
    diag_fix_stop_modemmanager diag_fix_remove_brltty serial_line serial_line_value diag_unit_in_bootloader
    diag_fix_leave_bootloader unit_status_absent unit_status_present unit_status_busy unit_status_bootloader
    unit_status_port unit_status_no_port unit_status_line_missing unit_status_last_read unit_status_not_read
    plug_in_read unit_unplugged unit_unplugged_save unit_unplugged_check save_not_taken save_taken
    unit_values_shown save_differs_elsewhere fields_and_more save_not_checked configuration_read_again
    configuration_dropped_unread read_configuration_again stored_configuration_unreadable
    stored_configuration_dropped configuration_incomplete configuration_not_stored user_not_on_unit field_refused
    field_no_number field_out_of_range field_no_choice field_control_character field_spaces field_apostrophes
    field_page_marker upgrade_stopped backup_not_sendable backup_page_refuses backup_file_cut_short
    backup_file_not_json backup_file_other_format backup_file_version_damaged backup_file_newer
    backup_file_no_unit backup_file_unsendable backup_counter_missing backup_unknown_user value_not_list
    value_missing value_not_text backup_control_character backup_apostrophe backup_page_marker backup_out_of_range
    backup_value_refused value_not_record value_without_key finish link_usb_unit_missing link_no_port_chosen
    link_port_missing link_port_denied link_port_in_use link_port_not_opened link_no_answer save_step
    save_step_check alert_saved_checked alert_read alert_restored alert_cloned alert_done alert_factory_reset
    alert_firmware_sent alert_upgraded upgrade_end_wait minutes offline offline_desc offline_edit_file offline_new
    offline_firmware_language offline_new_name offline_save offline_save_as offline_leave offline_saved
    offline_discard offline_unsaved_title offline_unsaved_question offline_not_loaded offline_no_upgrade
    offline_no_factory_reset offline_leave_first offline_no_language dump_no_configuration
    dump_identity_short dump_record_cut_short dump_users dump_analog_inputs
    dump_analog_alarms dump_thermostats dump_digital_inputs dump_digital_alarms dump_digital_outputs
    dump_expansions dump_execute_command dump_serial_ports dump_ring_assignments link_upgrade_sync_failed
    link_upgrade_escape_not_written link_upgrade_download_not_written link_upgrade_line_not_written
    link_upgrade_restart_not_written link_upgrade_stopped link_upgrade_line_refused link_upgrade_no_file
    link_upgrade_file_not_opened link_upgrade_image_refused commissioning job_desc job_kept job_resume job_discard
    job_units_so_far job_units_so_far_plural job_file_damaged job_template job_template_file job_template_unit
    job_take_identity job_take_users job_table job_table_file job_table_none job_no_table job_rows job_rows_plural
    job_column job_row job_problem job_skip_row job_each_unit job_ask job_no_ask job_start job_wait
    job_wait_failed job_reading job_review job_applying job_row_of_table job_target_value job_skip_unit job_next
    job_retry job_retry_count job_retry_count_plural job_export_csv job_export_page job_report_saved job_end
    job_end_question job_not_failed job_template_other_language job_backup_failed job_no_row_left job_not_kept
    job_outcome_done job_outcome_failed job_outcome_skipped job_report_title job_report_tool job_report_template
    job_report_checksum job_report_created job_report_time job_report_outcome job_report_changed
    job_report_not_taken job_report_backup table_empty table_no_rows table_open_quote table_stray_quote
    table_column_unnamed table_column_twice table_column_unknown table_row_too_long table_value_refused
    table_unit_twice table_user_twice table_user_without_number table_user_without_name script_not_loaded dump_identity dump_cut_ceiling
    dump_cut_limit dump_cut_unplugged field_completion_text dump_identity_long
    console_run_confirmed console_run_unconfirmed console_run_unconfirmed_line console_too_long
    review_other_unit review_unit_changed job_outcome_interrupted job_file_field job_file_kept_aside job_other_unit
    upgrade_unchecked upgrade_unchecked_file upgrade_send_unchecked link_upgrade_image_unchecked link_upgrade_image_changed
    upgrade_backup_bootloader_port upgrade_backup_bootloader_prompt backup_page_range
    backup_rule_user_ambiguous alarm_threshold_unscaled alarm_threshold_input_range alarm_threshold_out_of_range
    upgrade_leave_question upgrade_stay upgrade_leave upgrade_already_running upgrade_ended_meanwhile link_upgrade_running
    upgrade_sent_no_answer offline_changed_title offline_changed_question offline_changed_keep offline_changed_replace
    unsaved_changes revert unsaved_title unsaved_question_leave unsaved_question_read unsaved_question_pluggedin unsaved_question_close unsaved_stay unsaved_discard unit_found unit_found_port unit_found_bootloader unit_not_found_usb unit_status_offline offline_unsaved_changes model_needed_note model_needed read_unit
    console_find_count console_find_count_plural console_find_none console_find_none_plural console_changes_offer
    console_changes_read console_changes_title
    footer_tagline console_tooltip

    factory_reset_unit factory_reset_backup_first
    upgrade_image upgrade_image_size upgrade_image_bytes upgrade_image_lines upgrade_image_format upgrade_format_unchecked upgrade_image_refused
    job_table_header job_file_line job_unit_k job_unit_k_of_n job_rows_left job_rows_left_plural job_rows_all_used job_rows_all_used_plural`.split(/\s+/);

const BARE_PAGE = "<!DOCTYPE html><html><body></body></html>";

// The resource store the page's scripts hand to i18next, as the build made it from the
// texts of resources/i18n.
async function table() {
    const { window } = await loadPage({ html: BARE_PAGE, scripts: pageScripts("general_basic.html", "js/i18next-1.7.4.min.js") });
    return window.Translation.texts;
}

test("the three languages hold the agreed 158 keys and the added ones in the same order", async () => {
    const store = await table();
    assert.equal(KEYS.length, 158);
    assert.deepEqual(Object.keys(store), ["en", "it", "de"]);
    for (const language of ["en", "it", "de"]) {
        const file = `resources/i18n/${language}.json`;
        assert.deepEqual(Object.keys(store[language]), ["translation"], file);
        assert.deepEqual(Object.keys(store[language].translation), [...KEYS, ...ADDED_KEYS], file);
        for (const [key, text] of Object.entries(store[language].translation)) {
            assert.ok(typeof text === "string" && text.trim() !== "", `${file}: ${key} has a text`);
        }
    }
});

test("the translation script, texts included, defines Translation and no other global", async () => {
    const scripts = pageScripts("general_basic.html", "js/translation.js");
    const before = await loadPage({ html: BARE_PAGE, scripts: scripts.slice(0, -1) });
    const after = await loadPage({ html: BARE_PAGE, scripts });
    const known = new Set(Object.keys(before.window));
    // jQuery keeps the ready handler's data under a name of its own ("jQuery" and digits).
    const added = Object.keys(after.window).filter((name) => !known.has(name) && !/^jQuery\d+$/.test(name));
    assert.deepEqual(added, ["Translation"]);
});

const TEXTS = [
    ["io", "I/0", "I/0", "I/0"],
    ["pelinor_version", "PELINOR 3.9", "PELINOR 3.9", "PELINOR 3.9"],
    ["phone_number", "Phone number", "Numero di telefono", "Telefonnummer"],
    ["odd", "Odd", "Dispari", "ungerade"],
    ["save", "Save", "Salva", "Speichern"],
    ["message", "Message", "Messaggio", "SMS"],
    ["sender", "Sender", "Mittente", "Absender"],
    ["console_time", "Time", "Ora", "Zeit"],
    ["command_sent_error", "Communication error", "Errore di comunicazione", "Kommunikationsfehler"],
    ["ai3", "Analog input 3", "Ingresso analogico 3", "Analogeingang 3"],
    ["read_only", "Read-only", "Sola lettura", "Nur lesen"],
    ["factory_reset_question", "This operation will erase all the data in the system. Are you sure you want to continue?",
        "Questa operazione cancellerà la configurazione del TR850, continuare?",
        "Diese Operation wird alle im System vorhandenen Data löschen, weitergehen?"],
];

test("texts that other parts of the tool rely on", async () => {
    const store = await table();
    for (const [key, en, it, de] of TEXTS) {
        assert.deepEqual([store.en, store.it, store.de].map((l) => l.translation[key]), [en, it, de], key);
    }
});

// Each language holds the key of every text that a script of the bundle looks up.
test("every key a script looks up is in the table, in all three languages", async () => {
    const store = await table();
    const scripts = fs.readdirSync(path.join(bundle(), "js")).filter((f) => f !== "translation.js");
    let looked = 0;
    for (const name of scripts) {
        for (const [, key] of readBundled(`js/${name}`).matchAll(/i18n\.t\("([^"]+)"[,)]/g)) {
            looked += 1;
            for (const language of ["en", "it", "de"]) {
                assert.ok(key in store[language].translation, `${name}: ${key} in ${language}`);
            }
        }
    }
    assert.ok(looked > 50, "the scripts' look-ups were found");
});

// The messages the scripts build are the table's: no script holds the English wording of one.
// Each text is cut at its placeholders; the pieces of three words or more are looked for in
// the scripts' string literals.
// Lines for the developer's log are not shown to the technician; a native text that a page
// matches to show the table's text instead stands as a key ("Firmware upgrade stopped": ...).
const MESSAGE_KEYS = ADDED_KEYS.slice(ADDED_KEYS.indexOf("save_not_taken"));

// The string literals of a script, one a line.
function literals(text) {
    return Array.from(text.matchAll(/"(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*'/g), (m) => m[0]).join("\n");
}

test("the scripts hold no English-only copy of a message of the table", async () => {
    const store = await table();
    const scripts = fs.readdirSync(path.join(bundle(), "js")).filter((f) => f !== "translation.js" && !/\.min\.js$|^jquery|^bootstrap/.test(f))
        .map((f) => [f, literals(readBundled(`js/${f}`).split("\n").filter((line) => !/console\.(error|log)\(|^\s*\/\//.test(line)).join("\n")
            .replace(/"[^"]*": "\w+"/g, ""))]);
    for (const key of MESSAGE_KEYS) {
        for (const piece of store.en.translation[key].split(/__\w+__/)) {
            const wording = piece.replace(/^[\s"(.:;,]+|[\s"(.:;,]+$/g, "");
            if (wording.split(" ").length < 3) {
                continue;
            }
            for (const [name, text] of scripts) {
                assert.ok(!text.includes(wording), `${name} holds "${wording}" (${key})`);
            }
        }
    }
    for (const [name, text] of scripts) {
        for (const wording of ["did not take", "does not accept", "arrived incomplete", "is not on the unit", "upgrade stopped",
            "which its page does not send", "holds no number", "is out of range"]) {
            assert.ok(!text.includes(wording), `${name} holds "${wording}"`);
        }
    }
});

function keysOfMarkup(text) {
    // Literal keys only: a key that a script puts together is checked in the page it builds.
    return Array.from(text.matchAll(/data-i18n=["']([^"']+)["']/g), (m) => m[1].replace(/^\[[^\]]*\]/, ""));
}

// The pages' own markup is checked by the bundle test.
test("every data-i18n key in the bundle's scripts is in the table", async () => {
    const store = await table();
    const sources = fs.readdirSync(path.join(bundle(), "js")).map((f) => [f, readBundled(`js/${f}`)]);
    for (const [name, text] of sources) {
        for (const key of keysOfMarkup(text)) {
            assert.ok(key in store.en.translation, `${name}: ${key}`);
        }
    }
});

test("every data-i18n key in the general page once its scripts ran is in the table", async () => {
    const { window, $ } = await loadPage();
    const keys = Array.from($("[data-i18n]"), (e) => e.getAttribute("data-i18n").replace(/^\[[^\]]*\]/, ""));
    assert.ok(keys.includes("connection_type") && keys.includes("serial_line_value"), "the port dialog's keys are there");
    for (const key of keys) {
        assert.ok(key in window.Translation.texts.en.translation, key);
    }
});

const START = [
    { language: "en-US", shown: "English", title: "General", connect: "Connect" },
    { language: "it-IT", shown: "Italiano", title: "Generale", connect: "Connetti" },
    { language: "de-DE", shown: "Deutsch", title: "Allgemein", connect: "Verbinden" },
    { language: "de", shown: "Deutsch", title: "Allgemein", connect: "Verbinden" },
    // The texts fall back to English, and so does the name shown.
    { language: "fr-FR", shown: "English", title: "General", connect: "Connect" },
    { language: "C", shown: "English", title: "General", connect: "Connect" },
];

for (const { language, shown, title, connect } of START) {
    test(`a page with system language ${language} starts in it`, async () => {
        const { $ } = await loadPage({ language });
        assert.equal($("#currentLang").text(), shown);
        assert.equal($("#head-content h3 span").text(), title);
        assert.equal($("#serialPortConfConnect").val(), connect);
    });
}

const CHOICES = [
    { item: "#lang_it", code: "it-IT", name: "Italiano", title: "Generale", dialog: "Porta seriale", connect: "Connetti", line: "9600 baud, 8 bit di dati, nessuna parità, 1 bit di stop" },
    { item: "#lang_de", code: "de-DE", name: "Deutsch", title: "Allgemein", dialog: "Serieller Port", connect: "Verbinden", line: "9600 Baud, 8 Datenbits, keine Parität, 1 Stoppbit" },
    { item: "#lang_en", code: "en-US", name: "English", title: "General", dialog: "Serial port", connect: "Connect", line: "9600 baud, 8 data bits, no parity, 1 stop bit" },
];

for (const { item, code, name, title, dialog, connect, line } of CHOICES) {
    test(`choosing ${code} translates the page at once and tells the main window`, async () => {
        const { $, mainWindow } = await loadPage({ language: "fr-FR", storage: { serialPortConf: "{}" } });
        // The dialog was built in the language before.
        $("#openSerialPortModal").trigger("click");
        $(item).trigger("click");
        assert.equal($("#currentLang").text(), name);
        assert.equal($("#head-content h3 span").text(), title);
        assert.equal($("#serialPortModal h3").text(), dialog);
        assert.equal($("#serialPortConfConnect").val(), connect);
        assert.equal($("#serialPortLine").text(), line);
        assert.deepEqual(mainWindow.calls, [["changeLang", code]]);
    });
}

test("the alerts keep the language the page started in", async () => {
    const { $ } = await loadPage({ language: "en-US", storage: { serialPortConf: "{}" } });
    $("#lang_it").trigger("click");
    assert.equal($("#command_sent_ok span").text(), "Command sent successfully");
});

test("without mainWindow the language still changes on the page", async () => {
    const html = readBundled("general_basic.html");
    const { $, errors } = await loadPage({ html, mainWindow: null, scripts: pageScripts("general_basic.html", "js/dravik.js") });
    $("#lang_de").trigger("click");
    assert.equal($("#currentLang").text(), "Deutsch");
    assert.deepEqual(errors, []);
});

test("a page loaded later in the same run starts in the language chosen last", async () => {
    const cookieJar = new CookieJar();
    const first = await loadPage({ language: "en-US", cookieJar });
    first.$("#lang_it").trigger("click");
    const next = await loadPage({ language: "en-US", cookieJar });
    assert.equal(next.$("#currentLang").text(), "Italiano");
    assert.equal(next.$("#head-content h3 span").text(), "Generale");
    const newRun = await loadPage({ language: "en-US", cookieJar: new CookieJar() });
    assert.equal(newRun.$("#currentLang").text(), "English");
});

test("the language chosen last is stored and a later run starts in it", async () => {
    const first = await loadPage({ language: "en-US", cookieJar: new CookieJar() });
    assert.equal(first.window.localStorage.getItem("language"), null);
    first.$("#lang_it").trigger("click");
    assert.equal(first.window.localStorage.getItem("language"), "it-IT");
    const next = await loadPage({ language: "en-US", cookieJar: new CookieJar(), storage: { language: "it-IT" } });
    assert.equal(next.$("#currentLang").text(), "Italiano");
    assert.equal(next.$("#head-content h3 span").text(), "Generale");
});
