/*
 * How the detector and the autofill speak to the program: every call of the
 * window object "TolviDetectorNotifier" goes through here, with its exact
 * arguments, and never throws into the page when the object is gone (a run
 * that ended, a page that replaced it).
 */
(function (window) {
    'use strict';

    var MAX_MESSAGE = 1000;

    function call(method, args) {
        return window.TolviPageModel.callHost('TolviDetectorNotifier', method, args);
    }

    window.TolviNotifier = {
        detectionStarted: function () {
            call('detectionStarted', []);
        },
        detectionEnded: function (success, json) {
            call('detectionEnded', [!!success, String(json)]);
        },
        simulationStarted: function () {
            call('simulationStarted', []);
        },
        simulationEnded: function (code, message) {
            call('simulationEnded', [code >>> 0, String(message)]);
        },
        report: function (frameIndex, formIndex, fieldIndex) {
            call('report', [frameIndex >>> 0, formIndex >>> 0, fieldIndex >>> 0]);
        },
        // Messages name places and counts only, never what a member typed.
        log: function (tag, message, report) {
            call('log', [String(tag), String(message).slice(0, MAX_MESSAGE), !!report]);
        },
        error: function (tag, what, error) {
            var detail = error && error.message ? ': ' + error.message : '';
            this.log(tag, what + detail, true);
        },
        sendScriptVersion: function (name, version) {
            call('sendScriptVersion', [String(name), version[0], version[1], version[2]]);
        },
        getContestID: function () {
            return call('getContestID', []) >>> 0;
        },
        getActionNumber: function () {
            return call('getActionNumber', []) >>> 0;
        }
    };
})(window);
