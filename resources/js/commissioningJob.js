// A commissioning job: the template, the per-unit table, the technician's choices and each
// unit's outcome, kept as a JSON text after every unit so that a job outlives a crash, and
// the report of it as CSV and as a printable page. No file access here: the page hands the
// texts to the main window.

var CommissioningJob = {
    format: "pelinor3-commissioning-job",
    version: 1,
    outcomes: ["done", "failed", "skipped"],

    // template: { name, checksum, backup }; table: { name, text, skipped } or null, skipped
    // the lines of the rows the technician left out; options:
    // { identity, users, ask }.
    create: function (template, table, options, now) {
        return {
            format: CommissioningJob.format,
            version: CommissioningJob.version,
            created: now.toISOString(),
            template: template,
            table: table,
            options: { identity: options.identity === true, users: options.users === true, ask: options.ask !== false },
            units: []
        };
    },

    text: function (job) {
        return JSON.stringify(job) + "\n";
    },

    // The job a saved text holds, or why it holds none: { job } or { problem } with a
    // translation key. The template and the table are checked again as when the job began.
    read: function (text) {
        var job;
        try {
            job = JSON.parse(text);
        } catch (e) {
            return { problem: "job_file_damaged" };
        }
        if (job === null || typeof job !== "object" || job.format !== CommissioningJob.format || job.version !== CommissioningJob.version
            || !Array.isArray(job.units) || job.template === null || typeof job.template !== "object" || typeof job.options !== "object") {
            return { problem: "job_file_damaged" };
        }
        var template = BackupFile.read(JSON.stringify(job.template.backup));
        if (template.problem !== undefined) {
            return { problem: "job_file_damaged" };
        }
        if (job.table !== null && CommissioningJob.table(job).problems !== undefined) {
            return { problem: "job_file_damaged" };
        }
        var sound = job.units.every(function (unit) {
            return unit !== null && typeof unit === "object" && CommissioningJob.outcomes.indexOf(unit.outcome) >= 0;
        });
        return sound ? { job: job } : { problem: "job_file_damaged" };
    },

    // The job's table, loaded as at the start; an empty table when the job has none.
    table: function (job) {
        if (job.table === null) {
            return { columns: [], rows: [] };
        }
        return CommissioningTable.load(job.table.text, job.template.backup.configuration, job.options.users, job.table.skipped);
    },

    // The rows the units of the job took; a skipped unit took none.
    usedLines: function (job) {
        return $.map(job.units, function (unit) {
            return unit.outcome !== "skipped" && unit.line !== undefined && unit.line !== null ? [unit.line] : [];
        });
    },

    // A unit that failed earlier and comes again replaces its earlier outcome; it is found by
    // the phone number it was read with, as a unit done may have a new one.
    record: function (job, outcome, numeroAsRead) {
        var earlier = CommissioningJob.failedEntry(job, numeroAsRead);
        if (earlier >= 0) {
            job.units.splice(earlier, 1);
        }
        job.units.push(outcome);
    },

    // The place of a failed outcome of the unit with this phone number; -1 when none.
    failedEntry: function (job, numero) {
        var number = String(numero || "");
        for (var i = 0; i < job.units.length; i++) {
            if (job.units[i].outcome === "failed" && number !== "" && String(job.units[i].numero) === number) {
                return i;
            }
        }
        return -1;
    },

    failed: function (job) {
        return $.grep(job.units, function (unit) {
            return unit.outcome === "failed";
        });
    },

    // The report's rows: the texts of each unit's columns. `t` gives a translation, `fieldName`
    // a field's label as its page shows it.
    reportRows: function (job, t, fieldName) {
        var names = function (fields) {
            return $.map(fields || [], function (field) {
                return fieldName(field);
            }).join("; ");
        };
        return $.map(job.units, function (unit) {
            return [[unit.when, unit.nome, unit.numero, unit.fw, t("job_outcome_" + unit.outcome) + (unit.error ? ": " + unit.error : ""),
                names(unit.changed), names(unit.notTaken), unit.backup || ""]];
        });
    },

    _reportColumns: ["job_report_time", "name", "phone_number", "version_fw", "job_report_outcome", "job_report_changed",
        "job_report_not_taken", "job_report_backup"],

    // One cell of a CSV line. A spreadsheet would take a cell that begins with =, +, -, @, a
    // tab or a carriage return for a formula (a unit's name, a file name, an error text may):
    // an apostrophe in front makes it text, a phone number's plus sign kept.
    _csvCell: function (cell) {
        var text = cell === undefined || cell === null ? "" : String(cell);
        if (/^[=+\-@\t\r]/.test(text)) {
            text = "'" + text;
        }
        return /[",\r\n]/.test(text) ? "\"" + text.replace(/"/g, "\"\"") + "\"" : text;
    },

    // The report as CSV: the job's heading lines, then one line per unit. A byte-order mark
    // lets spreadsheets read it as UTF-8.
    reportCsv: function (job, tool, t, fieldName) {
        var line = function (cells) {
            return $.map(cells, CommissioningJob._csvCell).join(",");
        };
        var lines = [
            line([t("job_report_tool"), tool]),
            line([t("job_report_template"), job.template.name]),
            line([t("job_report_checksum"), job.template.checksum]),
            line([t("job_report_created"), BackupFile.timeText(new Date(job.created))]),
            "",
            line($.map(CommissioningJob._reportColumns, function (key) {
                return t(key);
            }))
        ];
        $.each(CommissioningJob.reportRows(job, t, fieldName), function (i, row) {
            lines.push(line(row));
        });
        return "\uFEFF" + lines.join("\r\n") + "\r\n";
    },

    // The report as a page of its own, to open in a browser and print.
    reportHtml: function (job, tool, t, fieldName, lang) {
        var escape = function (value) {
            return String(value === undefined || value === null ? "" : value).replace(/&/g, "&amp;").replace(/</g, "&lt;")
                .replace(/>/g, "&gt;").replace(/"/g, "&quot;");
        };
        var cells = function (tag, row) {
            return "<tr>" + $.map(row, function (cell) {
                return "<" + tag + ">" + escape(cell) + "</" + tag + ">";
            }).join("") + "</tr>";
        };
        var heading = [["job_report_tool", tool], ["job_report_template", job.template.name], ["job_report_checksum", job.template.checksum],
            ["job_report_created", BackupFile.timeText(new Date(job.created))]];
        return "<!DOCTYPE html>\n<html lang=\"" + escape(lang) + "\"><head><meta charset=\"utf-8\"><title>" + escape(t("job_report_title"))
            + "</title><style>body{font-family:sans-serif;font-size:10pt}table{border-collapse:collapse;width:100%}"
            + "td,th{border:1px solid #888;padding:2px 4px;text-align:left;vertical-align:top}dl{display:grid;grid-template-columns:auto 1fr}"
            + "dt{font-weight:bold;margin-right:1em}dd{margin:0}</style></head><body><h1>" + escape(t("job_report_title")) + "</h1><dl>"
            + $.map(heading, function (entry) {
                return "<dt>" + escape(t(entry[0])) + "</dt><dd>" + escape(entry[1]) + "</dd>";
            }).join("") + "</dl><table><thead>"
            + cells("th", $.map(CommissioningJob._reportColumns, function (key) {
                return t(key);
            })) + "</thead><tbody>"
            + $.map(CommissioningJob.reportRows(job, t, fieldName), function (row) {
                return cells("td", row);
            }).join("") + "</tbody></table></body></html>\n";
    }
};
