// The commissioning page: sets up a job (template, per-unit table, the technician's choices),
// then takes unit after unit: reads it, keeps a backup of it, works out its target, shows what
// differs or applies at once, checks the unit by reading it back, and records the outcome. The
// job is kept after every unit, so that it can be resumed after a restart; within one run of the
// program it stays on screen from visit to visit of the page.

var CommissioningPage = {
    // The job being set up or run; null while none.
    _job: null,
    // The template and table chosen in the setup, before the job starts.
    _template: null,
    _table: null,
    // Whether the next units are only the failed ones.
    _retrying: false,
    // The unit being worked on: { model, row, target, plan, backup, earlier }; null while
    // waiting. earlier: the place of its earlier outcome in the job, or of its interrupted
    // record once its first command goes out; -1 for none.
    _unit: null,
    // Whether the unit's commands are going out.
    _applying: false,

    start: function () {
        $("#jobTemplateFile").on("click", CommissioningPage.openTemplate);
        $("#jobTemplateUnit").on("click", CommissioningPage.readTemplate);
        $("#jobTableFile").on("click", CommissioningPage.openTable);
        $("#jobTableNone").on("click", CommissioningPage.dropTable);
        $("#jobUsers").on("change", CommissioningPage._checkTable);
        $("#jobProblems").on("click", ".jobSkipRow", function () {
            CommissioningPage._table.skipped.push(Number($(this).attr("data-line")));
            CommissioningPage._checkTable();
        });
        $("#jobStart").on("click", CommissioningPage.begin);
        $("#jobResume").on("click", CommissioningPage.resume);
        $("#jobDiscard").on("click", CommissioningPage.discard);
        $("#jobNext").on("click", function () {
            CommissioningPage.nextUnit(false);
        });
        $("#jobRetry").on("click", function () {
            CommissioningPage.nextUnit(true);
        });
        $("#jobApply").on("click", CommissioningPage.apply);
        $("#jobSkip").on("click", function () {
            CommissioningPage._finish({ outcome: "skipped" });
        });
        $("#jobExportCsv").on("click", function () {
            CommissioningPage.export(".csv");
        });
        $("#jobExportPage").on("click", function () {
            CommissioningPage.export(".html");
        });
        $("#jobEnd").on("click", function () {
            $("#modalEndJob").modal("show");
        });
        $("#modalEndJobYes").on("click", CommissioningPage.end);
        $(Translation).on("changed", CommissioningPage._translate);
        // A unit plugged in is the job's next one: the page reads it itself, with its backup.
        SL.readOnPlugIn = false;
        CommissioningPage._watchPlugIn();
        TR850.init();
        CommissioningPage._offerKeptJob();
    },

    // While the job waits, a unit plugged in is taken as "Next unit" (or as a retry); the port
    // settings may have turned the reading of a plugged-in unit off. One plugged in while a
    // unit's differences are shown ends that review, nothing sent, and is taken in its place.
    _watchPlugIn: function () {
        $(SL).on("pluggedin", function () {
            if (CommissioningPage._job === null || !$("#jobRun").is(":visible")) {
                return;
            }
            if (CommissioningPage._unit !== null && $("#jobReview").is(":visible") && !CommissioningPage._applying) {
                CommissioningPage._unit = null;
            }
            if (CommissioningPage._unit === null) {
                CommissioningPage.nextUnit(CommissioningPage._retrying);
            }
        });
    },

    // What the page wrote itself, again in the language just chosen.
    _translate: function () {
        if ($("#jobSetup").is(":visible")) {
            CommissioningPage._checkTable();
        }
        if (CommissioningPage._job !== null && $("#jobRun").is(":visible")) {
            CommissioningPage._showReport();
            var failed = CommissioningJob.failed(CommissioningPage._job).length;
            $("#jobRetry").val(i18n.t("job_retry_count", { count: failed }));
        }
        if ($("#jobReview").is(":visible")) {
            CommissioningPage._showReviewedUnit();
        }
        if (CommissioningPage._statusText !== null) {
            $("#jobStatus").text(CommissioningPage._statusText());
        }
    },

    // A job kept from an earlier run is offered for resuming before anything else; the one this
    // run started or resumed goes on at once.
    _offerKeptJob: function () {
        var kept = mainWindow.openJob();
        if (kept.error) {
            PageMessage.show(kept.error);
        }
        if (!kept.text) {
            CommissioningPage._showSetup();
            return;
        }
        var read = CommissioningJob.read(kept.text);
        if (read.problem !== undefined) {
            // Kept aside, it is never replaced by the next job.
            var aside = mainWindow.setJobAside();
            PageMessage.show(i18n.t(read.problem, { path: kept.path, field: read.field }) + " "
                + (aside.error ? aside.error : i18n.t("job_file_kept_aside", { path: aside.path })));
            CommissioningPage._showSetup();
            return;
        }
        CommissioningPage._job = read.job;
        if (kept.takenUp === true) {
            CommissioningPage._showRun();
            return;
        }
        $("#jobKeptTemplate").text(read.job.template.name);
        $("#jobKeptUnits").text(i18n.t("job_units_so_far", { count: read.job.units.length }));
        $("#jobKept").show();
    },

    // Kept again at once: from now on this run's job.
    resume: function () {
        $("#jobKept").hide();
        CommissioningPage._keep();
        CommissioningPage._showRun();
    },

    discard: function () {
        var forgotten = mainWindow.forgetJob();
        if (forgotten.error) {
            PageMessage.show(forgotten.error);
            return;
        }
        CommissioningPage._job = null;
        $("#jobKept").hide();
        CommissioningPage._showSetup();
    },

    _showSetup: function () {
        $("#jobRun").hide();
        $("#jobSetup").show();
        CommissioningPage._checkTable();
    },

    // ---- Setting up ----

    openTemplate: function () {
        PageMessage.hide();
        var file = mainWindow.openTextFile();
        if (file.error) {
            PageMessage.show(file.error);
            return;
        }
        if (!file.path) {
            return;
        }
        var read = BackupFile.read(file.text);
        if (read.problem !== undefined) {
            PageMessage.show(file.path + ": " + read.problem);
            return;
        }
        CommissioningPage._useTemplate(Dravik.fileName(file.path), mainWindow.checksum(file.text), read.backup);
    },

    // The unit on the cable as the template, read now: never the stored model, which may be
    // another unit's or older than the unit.
    readTemplate: function () {
        CommissioningPage._readUnit(function (model) {
            var backup = BackupFile.make(model, new Date());
            var name = String(model.nome) + " (" + String(model.numero) + ") " + BackupFile.timeText(new Date(backup.created));
            CommissioningPage._useTemplate(name, mainWindow.checksum(BackupFile.text(backup)), backup);
        });
    },

    _useTemplate: function (name, checksum, backup) {
        CommissioningPage._template = { name: name, checksum: checksum, backup: backup };
        $("#jobTemplateName").text(name + " \u00b7 SHA-256 " + checksum.slice(0, 16) + "\u2026");
        CommissioningPage._checkTable();
    },

    openTable: function () {
        PageMessage.hide();
        var file = mainWindow.openTableFile();
        if (file.error) {
            PageMessage.show(file.error);
            return;
        }
        if (!file.path) {
            return;
        }
        CommissioningPage._table = { name: Dravik.fileName(file.path), text: file.text, skipped: [] };
        CommissioningPage._checkTable();
    },

    dropTable: function () {
        CommissioningPage._table = null;
        CommissioningPage._checkTable();
    },

    // The table against the template and the choices: its columns as the pages name them, or
    // what in it would be refused. The job starts only with a template and a table that holds
    // nothing a page would refuse.
    _checkTable: function () {
        var template = CommissioningPage._template;
        var table = CommissioningPage._table;
        var problems = [];
        $("#jobTableNone").toggle(table !== null);
        $("#jobTableName").text(table === null ? i18n.t("job_no_table") : table.name);
        $("#jobColumns, #jobProblems").hide();
        if (template !== null && table !== null) {
            var loaded = CommissioningTable.load(table.text, template.backup.configuration, Dravik.byId("jobUsers").prop("checked"), table.skipped);
            problems = loaded.problems || [];
            if (loaded.rows !== undefined) {
                $("#jobTableName").text(table.name + " \u00b7 " + i18n.t("job_rows", { count: loaded.rows.length }));
                CommissioningPage._showColumns(loaded.columns);
            }
        }
        var body = $("#jobProblems tbody").empty();
        $.each(problems, function (i, problem) {
            var skip = problem.line !== undefined && problem.line > 1
                ? $("<input type='button' class='btn btn-small jobSkipRow'>").attr("data-line", problem.line).val(i18n.t("job_skip_row")) : "";
            body.append($("<tr>").append($("<td>").text(CommissioningPage._problemPlace(problem)),
                $("<td>").text(problem.column === undefined ? "" : CommissioningPage._columnName(problem.column)),
                $("<td>").text(i18n.t(problem.key, { value: problem.value === undefined ? "" : problem.value })), $("<td>").append(skip)));
        });
        $("#jobProblems").toggle(problems.length > 0);
        $("#jobStart").prop("disabled", template === null || problems.length > 0);
    },

    // Where in the file a problem is: its data row, counted as the file's rows after the
    // header; the header; or, for a fault of the file's quoting, its line in the file.
    _problemPlace: function (problem) {
        if (problem.row !== undefined) {
            return String(problem.row);
        }
        if (problem.header) {
            return i18n.t("job_table_header");
        }
        return problem.line === undefined ? "" : i18n.t("job_file_line", { line: problem.line });
    },

    _showColumns: function (columns) {
        var body = $("#jobColumns tbody").empty();
        $.each(columns, function (i, column) {
            body.append($("<tr>").append($("<td>").text(column), $("<td>").text(CommissioningPage._fieldName(column))));
        });
        $("#jobColumns").toggle(columns.length > 0);
    },

    // A column as its page names it; the column's own name while the template lacks it.
    _columnName: function (column) {
        return /^[0-9]+$/.test(column) ? column : column + " (" + CommissioningPage._fieldName(column) + ")";
    },

    _fieldName: function (path) {
        return FieldNames.name(path);
    },

    begin: function () {
        var table = CommissioningPage._table;
        CommissioningPage._job = CommissioningJob.create(CommissioningPage._template, table,
            { identity: Dravik.byId("jobIdentity").prop("checked"), users: Dravik.byId("jobUsers").prop("checked"),
                ask: Dravik.byId("jobAskYes").prop("checked") }, new Date());
        if (CommissioningPage._keep()) {
            CommissioningPage._showRun();
        } else {
            CommissioningPage._job = null;
        }
    },

    // ---- Unit after unit ----

    _showRun: function () {
        var job = CommissioningPage._job;
        $("#jobSetup").hide();
        $("#jobRunTemplate").text(job.template.name + " \u00b7 SHA-256 " + job.template.checksum);
        CommissioningPage._showReport();
        CommissioningPage._wait();
        $("#jobRun").show();
    },

    _wait: function () {
        CommissioningPage._unit = null;
        $("#jobReview").hide();
        var failed = CommissioningJob.failed(CommissioningPage._job).length;
        CommissioningPage._retrying = CommissioningPage._retrying && failed > 0;
        $("#jobRetry").toggle(failed > 0).val(i18n.t("job_retry_count", { count: failed }));
        $("#jobNext, #jobRetry, #jobEnd").prop("disabled", false);
        CommissioningPage._status("alert-info", CommissioningPage._waitText);
    },

    // The status line's text, made again when the language changes.
    _statusText: null,

    _status: function (style, text) {
        CommissioningPage._statusText = text;
        $("#jobStatus").removeClass("alert-info alert-success alert-error").addClass(style).text(text());
    },

    // Takes the unit on the cable; with onlyFailed, only a unit that failed earlier in the job.
    nextUnit: function (onlyFailed) {
        if (CommissioningPage._unit !== null) {
            return;
        }
        CommissioningPage._retrying = onlyFailed;
        CommissioningPage._unit = {};
        $("#jobNext, #jobRetry, #jobEnd").prop("disabled", true);
        CommissioningPage._status("alert-info", CommissioningPage._text("job_reading"));
        CommissioningPage._readUnit(CommissioningPage._unitRead, function () {
            CommissioningPage._wait();
        });
    },

    _unitRead: function (model) {
        var job = CommissioningPage._job;
        var table = CommissioningJob.table(job);
        var earlier = CommissioningJob.earlierEntry(job, table, model.numero, CommissioningPage._retrying);
        // The model the saves change is the page's; the unit as read stays as read.
        var unit = CommissioningPage._unit = { model: $.extend(true, {}, model), row: null, target: null, plan: null, backup: "", earlier: earlier };
        model = unit.model;
        if (CommissioningPage._retrying && earlier < 0) {
            CommissioningPage._wait();
            PageMessage.show(i18n.t("job_not_failed", { nome: String(model.nome), numero: String(model.numero) }));
            return;
        }
        var refusal = CommissioningTarget.refusal(job.template.backup, model);
        if (refusal !== null) {
            CommissioningPage._finish({ outcome: "failed", error: i18n.t(refusal, { lang: String(job.template.backup.unit.lang) }) });
            return;
        }
        // Nothing is sent to a unit whose configuration is not kept first.
        var saved = mainWindow.saveUpgradeBackup(String(model.nome), BackupFile.text(BackupFile.make(model, new Date())));
        if (saved.error) {
            CommissioningPage._finish({ outcome: "failed", error: i18n.t("job_backup_failed") + " " + saved.error });
            return;
        }
        unit.backup = saved.name;
        if (table.rows.length > 0) {
            unit.row = earlier >= 0 && job.units[earlier].line !== null
                ? table.rows.find(function (row) {
                    return row.line === job.units[earlier].line;
                }) || null
                : CommissioningTable.rowFor(table, model.numero, CommissioningJob.usedLines(job));
            if (unit.row === null) {
                CommissioningPage._finish({ outcome: "skipped", error: i18n.t("job_no_row_left") });
                return;
            }
        }
        unit.target = CommissioningTarget.make(job.template.backup, model, unit.row, job.options);
        unit.plan = BackupFile.plan(model, unit.target, false, false);
        if (unit.plan.problem !== null) {
            CommissioningPage._finish({ outcome: "failed", error: i18n.t("backup_not_sendable", { problem: unit.plan.problem }) });
        } else if (unit.plan.names.length === 0) {
            CommissioningPage._finish({ outcome: "done" });
        } else if (job.options.ask) {
            CommissioningPage._review();
        } else {
            // Read this moment: it is the unit backed up.
            CommissioningPage._status("alert-info", CommissioningPage._text("job_applying"));
            CommissioningPage._send(unit);
        }
    },

    _review: function () {
        CommissioningPage._showReviewedUnit();
        CommissioningPage._status("alert-info", CommissioningPage._text("job_review"));
        $("#jobReview").show();
        $("#jobApply, #jobSkip").prop("disabled", false);
    },

    // The unit under review and what would change on it, fields and values as the pages show them.
    _showReviewedUnit: function () {
        var unit = CommissioningPage._unit;
        $("#jobReviewUnit").text(CommissioningPage._unitText(unit.model)
            + (unit.row === null ? "" : " \u00b7 " + i18n.t("job_row_of_table", { line: unit.row.number })));
        var body = $("#jobDiff tbody").empty();
        $.each(unit.plan.rows, function (i, row) {
            body.append($("<tr>").append($("<td>").text(CommissioningPage._fieldName(row.field)),
                $("<td>").text(FieldNames.value(row.field, row.unit, unit.model)), $("<td>").text(FieldNames.value(row.field, row.file, unit.target))));
        });
    },

    // The unit is read again first: nothing goes to a unit other than the one backed up and
    // reviewed, nor anything the review did not show; another one is taken in its place. The
    // job records the unit as interrupted before its first command goes out. Sent as every
    // save is, the unit is then read back and compared with what was sent and with its target.
    apply: function () {
        var unit = CommissioningPage._unit;
        $("#jobApply, #jobSkip").prop("disabled", true);
        CommissioningPage._status("alert-info", CommissioningPage._text("job_applying"));
        PageMessage.readUnit()
            .done(function (model) {
                var plan = BackupFile.plan(model, unit.target, false, false);
                var same = PageMessage.sameUnit(unit.model, model) && JSON.stringify([plan.names, plan.args]) === JSON.stringify([unit.plan.names, unit.plan.args]);
                if (!same) {
                    CommissioningPage._unitRead(model);
                    PageMessage.show(PageMessage.sameUnit(unit.model, model) ? i18n.t("review_unit_changed")
                        : i18n.t("job_other_unit", { now: PageMessage.unitName(model), reviewed: PageMessage.unitName(unit.model) }));
                    return;
                }
                CommissioningPage._send(unit);
            })
            .fail(function (message) {
                PageMessage.show(message);
                $("#jobApply, #jobSkip").prop("disabled", false);
                CommissioningPage._status("alert-info", CommissioningPage._text("job_review"));
            });
    },

    _send: function (unit) {
        unit.earlier = CommissioningJob.record(CommissioningPage._job, CommissioningPage._outcomeRecord(unit, unit.model, { outcome: "interrupted" }),
            unit.earlier);
        if (!CommissioningPage._keep()) {
            CommissioningPage._finish({ outcome: "failed", error: i18n.t("job_not_kept") });
            return;
        }
        CommissioningPage._applying = true;
        var stillDiffering = function (read) {
            return $.map(BackupFile.plan(read, unit.target, false, false).rows, function (row) {
                return row.field;
            });
        };
        PageMessage.save(unit.plan.names, unit.plan.args, undefined, stillDiffering)
            .done(function () {
                CommissioningPage._finish({ outcome: "done" });
            })
            .fail(function (failure, notTaken) {
                // The fields the unit did not take are their own column; any other failure is
                // told in words.
                CommissioningPage._finish(notTaken === undefined ? { outcome: "failed", error: PageMessage._failureText(failure) }
                    : { outcome: "failed", notTaken: notTaken });
            });
    },

    // What the job records of a unit: as read, or as the read-back found it when done.
    _outcomeRecord: function (unit, model, result) {
        var changed = result.outcome === "skipped" || unit.plan === null ? [] : $.map(unit.plan.rows, function (row) {
            return row.field;
        });
        return {
            when: BackupFile.timeText(new Date()),
            nome: String(model.nome), numero: String(model.numero), fw: String(model.versione.fw),
            line: result.outcome === "skipped" || unit.row === null ? null : unit.row.line,
            outcome: result.outcome,
            changed: result.outcome === "done" ? changed : [],
            notTaken: result.notTaken || [],
            error: result.error || "",
            backup: unit.backup
        };
    },

    // Records the unit's outcome, keeps the job and waits for the next unit.
    _finish: function (result) {
        var unit = CommissioningPage._unit;
        CommissioningPage._applying = false;
        // A unit done is recorded as the read-back found it, with the name and number it has now.
        var model = result.outcome === "done" && TR850.tr850 !== null ? TR850.tr850 : unit.model;
        CommissioningJob.record(CommissioningPage._job, CommissioningPage._outcomeRecord(unit, model, result), unit.earlier);
        CommissioningPage._keep();
        CommissioningPage._showReport();
        CommissioningPage._wait();
        var style = result.outcome === "done" ? "alert-success" : result.outcome === "failed" ? "alert-error" : "alert-info";
        CommissioningPage._status(style, function () {
            return CommissioningPage._unitText(model) + ": " + i18n.t("job_outcome_" + result.outcome)
                + (result.error ? " \u00b7 " + result.error : "") + ". " + CommissioningPage._waitText();
        });
    },

    _text: function (key) {
        return function () {
            return i18n.t(key);
        };
    },

    _waitText: function () {
        return i18n.t(CommissioningPage._retrying ? "job_wait_failed" : "job_wait");
    },

    _unitText: function (model) {
        return String(model.nome) + " (" + String(model.numero) + ")";
    },

    // Written after every unit; a job that cannot be kept is said so at once, not at the crash.
    _keep: function () {
        var kept = mainWindow.saveJob(CommissioningJob.text(CommissioningPage._job));
        if (kept.error) {
            PageMessage.show(i18n.t("job_not_kept") + " " + kept.error);
            return false;
        }
        return true;
    },

    _readUnit: function (then, failed) {
        PageMessage.hide();
        PageMessage.readUnit()
            .done(then)
            .fail(function (message) {
                PageMessage.show(message);
                if (failed) {
                    failed();
                }
            });
    },

    // ---- The report ----

    _showReport: function () {
        var job = CommissioningPage._job;
        var body = $("#jobReport tbody").empty();
        $.each(CommissioningJob.reportRows(job, i18n.t, CommissioningPage._fieldName), function (i, row) {
            var style = job.units[i].outcome === "failed" ? "error" : job.units[i].outcome === "done" ? "success" : "";
            var line = $("<tr class='jobReportUnit'>").addClass(style);
            // The backup's file name, last, goes whole on a row of its own.
            var backup = row.pop();
            $.each(row, function (j, cell) {
                line.append($("<td>").text(cell));
            });
            body.append(line);
            if (backup !== "") {
                body.append($("<tr class='jobReportBackup'>").addClass(style).append($("<td>").attr("colspan", row.length)
                    .append($("<span>").text(i18n.t("job_report_backup") + ": "), $("<span class='jobReportBackupName'>").text(backup))));
            }
        });
        $("#jobExportCsv, #jobExportPage").prop("disabled", job.units.length === 0);
        CommissioningPage._showProgress();
    },

    // Where the job stands: the unit being taken or next of the table's, and the rows no unit
    // took yet; without a table, the unit's count alone.
    _showProgress: function () {
        var job = CommissioningPage._job;
        var rows = CommissioningJob.table(job).rows.length;
        var used = CommissioningJob.usedLines(job).length;
        var text;
        if (rows === 0) {
            text = i18n.t("job_unit_k", { k: job.units.length + 1 });
        } else if (used >= rows) {
            text = i18n.t("job_rows_all_used", { count: rows });
        } else {
            text = i18n.t("job_unit_k_of_n", { k: used + 1, n: rows }) + " \u00b7 " + i18n.t("job_rows_left", { count: rows - used });
        }
        $("#jobProgress").text(text);
    },

    export: function (suffix) {
        var job = CommissioningPage._job;
        var tool = "Pelinor 3 " + mainWindow.toolVersion;
        var text = suffix === ".csv" ? CommissioningJob.reportCsv(job, tool, i18n.t, CommissioningPage._fieldName)
            : CommissioningJob.reportHtml(job, tool, i18n.t, CommissioningPage._fieldName, i18n.lng());
        var saved = mainWindow.saveReportFile("commissioning_" + BackupFile.dayText(new Date(job.created)) + suffix, text);
        if (saved.error) {
            PageMessage.show(saved.error);
        } else if (saved.path) {
            CommissioningPage._status("alert-success", function () {
                return i18n.t("job_report_saved") + " " + saved.path;
            });
        }
    },

    // The job is over: it is no longer offered for resuming.
    end: function () {
        $("#modalEndJob").modal("hide");
        var forgotten = mainWindow.forgetJob();
        if (forgotten.error) {
            PageMessage.show(forgotten.error);
            return;
        }
        CommissioningPage._job = null;
        CommissioningPage._template = null;
        CommissioningPage._table = null;
        $("#jobTemplateName").text("");
        CommissioningPage._showSetup();
    }
};

$(CommissioningPage.start);
