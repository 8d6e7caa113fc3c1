// Several operations run one after the other as one.

$.extend(TR850, {
    // Runs operations one after the other with the alerts held back until the last one, so
    // that the alert shows how the batch ended. A failed step ends the batch. Under an outer
    // hold of the alerts (a save that is verified) they stay with that hold.
    batch: function (functions, args) {
        var d = $.Deferred();
        var successes = {};
        var failures = {};
        var count = functions.length;
        if (count === 0) {
            return d.resolve([successes, failures, 0]).promise();
        }
        d.notify();
        var release = Alerts.hold();
        var step = function (i) {
            if (i === count - 1) {
                release();
            }
            var operation = TR850[functions[i]];
            var promise = typeof operation === "function"
                ? operation.apply(TR850, args[i] || [])
                : $.Deferred().reject("Unknown operation: " + functions[i]).promise();
            promise
                .done(function (reply) {
                    successes[i] = reply;
                    d.notify((i + 1) + "/" + count);
                    if (i + 1 < count) {
                        step(i + 1);
                    } else {
                        d.resolve([successes, failures, count]);
                    }
                })
                .fail(function (message) {
                    failures[i] = message;
                    release(TR850.protocol.lastExchangeFailed() ? false : undefined);
                    d.reject(failures, successes, count);
                });
        };
        step(0);
        return d.promise();
    }
});
