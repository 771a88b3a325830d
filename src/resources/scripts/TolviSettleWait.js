/*
 * Lets the page show its forms as it does for a member before the detector
 * judges what a member sees: one that shows a form as it is scrolled to is
 * scrolled there (the page hears that scroll, as it does when the autofill
 * focuses a field), and what the page animates is waited for.
 */
(function (window) {
    'use strict';

    var LIBRARY = 'TolviSettleWait';
    var styles = B.kept('TolviStyleChecks', 'TolviStyleChecks');
    var visibility = B.kept('TolviPageVisibility', 'TolviPageVisibility');
    var kept = B.kept(LIBRARY, LIBRARY);
    if (!styles || !visibility || kept)
        return;

    // What follows is made only where the document keeps none: a document
    // that keeps one evaluates the text again at every run, and the engine
    // then sets up nothing of it.
    (function () {
        // Where, from the top of the window, a form the page shows once
        // scrolled to is brought: a quarter down.
        var PLACE = 0.25;
        var viewportOf = styles.viewportOf;
        var fieldsOf = styles.fieldsOf;

        // How long a page may take to show its forms once a member is there,
        // at most; how often it is looked at meanwhile; how long after a scroll
        // it may still answer it (a scroll listener that waits for the
        // scrolling to pause); how many times the window is scrolled further
        // down to a form still out of sight.
        var SETTLE_LIMIT = 2000;
        var SETTLE_LOOK = 50;
        var SCROLL_ANSWER = 600;
        var MAX_SCROLLS = 3;

        // How many waits began, so that one a newer wait replaced (a new run)
        // stops.
        var waits = 0;

        // One look at the page: the first field laid out but kept transparent
        // or invisible out of the window (a form the page shows once scrolled
        // to), whether something shown in part is animated, and what shows of
        // each field.
        function survey(win) {
            var look = visibility.newChecker(win);
            var fields = fieldsOf(win.document);
            var view = viewportOf(win);
            var state = { checker: look, away: null, moving: false, parts: B.list() };
            look.measured(fields, state.parts);
            for (var i = 0; i < fields.length; ++i) {
                state.parts[i] = look.seenPart(fields[i]);
                var standing = look.seenPart.standing(fields[i]);
                state.moving = state.moving || standing.moving;
                if (state.parts[i] || state.away || !standing.faded)
                    continue;
                var rect = fields[i].getBoundingClientRect();
                if (rect.bottom <= 0 || rect.top >= view.height || rect.right <= 0 || rect.left >= view.width)
                    state.away = rect;
            }
            return state;
        }

        // A text of where each field shows and how much of it, to tell when the
        // page stops changing them.
        function textOf(parts) {
            var text = '';
            for (var i = 0; i < parts.length; ++i) {
                var part = parts[i];
                text += part ? B.round(part.rect.left) + ',' + B.round(part.rect.top) + ','
                               + B.round(part.opacity * 100) + ';'
                             : '-;';
            }
            return text;
        }

        // Scrolls the window as a member would, heard by the page, so that the
        // box comes a quarter down from its top.
        function bring(win, rect) {
            var view = viewportOf(win);
            var across = rect.left < 0 || rect.right > view.width ? rect.left : 0;
            B.scrollTo(win.pageXOffset + across, win.pageYOffset + rect.top - view.height * PLACE);
        }

        // Calls done() once the page shows its forms as it does for a member
        // who came to them: at once when nothing waits to be shown, else from a
        // timer of the page, a little after the page last changed what shows of
        // them, within SETTLE_LIMIT.
        function whenSettled(win, done) {
            var start = B.now();
            var scrolled = 0;
            var scrolls = 0;
            var last = null;
            var wait = ++waits;

            function finish(look) {
                visibility.withSettledLook(win, look.checker, done);
            }

            function look() {
                if (wait !== waits)
                    return;
                var state;
                try {
                    state = survey(win);
                } catch (error) {
                    // The description that follows reports what the page broke.
                    done();
                    return;
                }
                var now = B.now();
                var late = now - start >= SETTLE_LIMIT;
                if (state.away && scrolls < MAX_SCROLLS && !late && (!scrolls || now - scrolled >= SCROLL_ANSWER)) {
                    ++scrolls;
                    scrolled = now;
                    last = null;
                    bring(win, state.away);
                    B.setTimeout(look, SETTLE_LOOK);
                    return;
                }
                var text = state.moving || scrolls ? textOf(state.parts) : last;
                var answering = scrolls && now - scrolled < SCROLL_ANSWER;
                if ((text !== last || answering) && !late) {
                    last = text;
                    B.setTimeout(look, SETTLE_LOOK);
                    return;
                }
                finish(state);
            }

            look();
        }

        B.keep(LIBRARY, B.freeze(B.record({
            library: LIBRARY,
            whenSettled: whenSettled
        })));
    })();
})(window);
