/*
 * Tells the contest view which forms this frame holds, counted as the
 * detector counts them, and afterwards when they change or when the frame's
 * address changes without a load. The view sets frameIndex before execute(),
 * and declares the forms execute() returns itself: the frame's forms at each
 * load, from one answer, where a call of the host for each would cost the
 * load more than the reading.
 */
(function (window, document) {
    'use strict';

    var HOST = 'TolviFormsCheckerHost';
    var SETTLE_DELAY = 250;

    // The model the document keeps.
    var model = B.kept('TolviPageModel', 'TolviPageModel');
    if (!model)
        return;

    // The instance before this one.
    var NAME = 'TolviFormsChecker';
    var previous = B.kept(NAME, NAME);
    if (previous)
        previous.stop();

    var observer = null;
    var settleTimer = 0;
    var shape = '';
    var originalPushState = null;

    function call(method, args) {
        model.callHost(HOST, method, args);
    }

    function fieldCounts(forms) {
        var counts = B.list();
        for (var i = 0; i < forms.length; ++i)
            counts[i] = forms[i].fields.length;
        return counts;
    }

    // What the view knows of the frame: forms and their field counts.
    function currentShape(forms) {
        var text = '';
        for (var i = 0; i < forms.length; ++i)
            text += (i ? ',' : '') + forms[i].fields.length;
        return text;
    }

    // A page that breaks the model's reading declares nothing; the checker
    // never throws into it.
    function readForms() {
        try {
            return model.forms(document);
        } catch (error) {
            return [];
        }
    }

    function declare(forms) {
        for (var i = 0; i < forms.length; ++i)
            call('declareForm', [checker.frameIndex >>> 0, i, forms[i].fields.length]);
        shape = currentShape(forms);
    }

    function settle() {
        settleTimer = 0;
        var forms = readForms();
        if (currentShape(forms) === shape)
            return;
        declare(forms);
        call('contentChanged', [checker.frameIndex >>> 0]);
    }

    function onMutation() {
        if (settleTimer)
            window.clearTimeout(settleTimer);
        settleTimer = window.setTimeout(settle, SETTLE_DELAY);
    }

    function onUrlChange() {
        call('urlChanged', [checker.frameIndex >>> 0]);
    }

    function wrappedPushState() {
        var result = B.apply(originalPushState, window.history, arguments);
        onUrlChange();
        return result;
    }

    var checker = B.record({
        library: NAME,
        frameIndex: 0,
        // The frame's forms, each by its fields' count, for the view to
        // declare.
        execute: function () {
            this.stop();
            var forms = readForms();
            shape = currentShape(forms);
            try {
                observer = new B.MutationObserver(onMutation);
                observer.observe(document.documentElement, B.record({
                    childList: true, subtree: true, attributes: true,
                    attributeFilter: B.list('type', 'name', 'form', 'disabled')
                }));
            } catch (error) {
                // Without an observer, only the loads tell the view.
                observer = null;
            }
            window.addEventListener('hashchange', onUrlChange, false);
            window.addEventListener('popstate', onUrlChange, false);
            originalPushState = window.history.pushState;
            window.history.pushState = wrappedPushState;
            return B.record({ library: NAME, forms: fieldCounts(forms) });
        },
        stop: function () {
            if (observer)
                observer.disconnect();
            observer = null;
            if (settleTimer)
                window.clearTimeout(settleTimer);
            settleTimer = 0;
            window.removeEventListener('hashchange', onUrlChange, false);
            window.removeEventListener('popstate', onUrlChange, false);
            if (originalPushState && window.history.pushState === wrappedPushState)
                window.history.pushState = originalPushState;
            originalPushState = null;
        }
    });

    B.keep(NAME, checker);
})(window, document);
