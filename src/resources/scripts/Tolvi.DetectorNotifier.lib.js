/*
 * How the detector and the autofill speak to the program: every call of the
 * window object "TolviDetectorNotifier" goes through here, with its exact
 * arguments, and never throws into the page when the object is gone (a run
 * that ended, a page that replaced it).
 */
(function (window) {
    'use strict';

    // The detector keeps the notifier it was made with from run to run: a
    // document goes on with the one it keeps, which the page can neither
    // change nor replace.
    var NAME = 'TolviNotifier';
    var model = B.kept('TolviPageModel', 'TolviPageModel');
    var kept = B.kept(NAME, NAME);
    if (!model || kept) {
        if (kept)
            B.keep(NAME, kept);
        return;
    }

    // What follows is made only where the document keeps none: a document
    // that keeps one evaluates the text again at every run, and the engine
    // then sets up nothing of it.
    (function () {
        function call(method, args) {
            return model.callHost('TolviDetectorNotifier', method, args);
        }

        function text(value) {
            return '' + value;
        }

        var notifier = B.record({
            library: NAME,
            detectionStarted: function () {
                call('detectionStarted', []);
            },
            detectionEnded: function (success, json) {
                call('detectionEnded', [!!success, text(json)]);
            },
            simulationStarted: function () {
                call('simulationStarted', []);
            },
            simulationEnded: function (code, message) {
                call('simulationEnded', [code >>> 0, text(message)]);
            },
            report: function (frameIndex, formIndex, fieldIndex) {
                call('report', [frameIndex >>> 0, formIndex >>> 0, fieldIndex >>> 0]);
            },
            // Messages name places, counts and the texts of a page, never what a
            // member typed. They go whole: the program hides the member's secrets
            // in them before it cuts them, which the page cannot do.
            log: function (tag, message, report) {
                call('log', [text(tag), text(message), !!report]);
            },
            error: function (tag, what, error) {
                var detail = error && error.message ? ': ' + error.message : '';
                this.log(tag, what + detail, true);
            },
            sendScriptVersion: function (name, version) {
                call('sendScriptVersion', [text(name), version[0], version[1], version[2]]);
            },
            getContestID: function () {
                return call('getContestID', []) >>> 0;
            },
            getActionNumber: function () {
                return call('getActionNumber', []) >>> 0;
            }
        });
        B.keep(NAME, B.freeze(notifier));
    })();
})(window);
