/*
 * The paint judgement's driver: asks the program (the built-ins' paints())
 * whether what an element paints at what shows of it is what a member sees
 * there, bringing it into the window first as a member would, and puts
 * everything it scrolled back before its script ends.
 */
(function (window) {
    'use strict';

    var LIBRARY = 'TolviPaintJudgement';
    var styles = B.kept('TolviStyleChecks', 'TolviStyleChecks');
    var kept = B.kept(LIBRARY, LIBRARY);
    if (!styles || kept)
        return;

    // What follows is made only where the document keeps none: a document
    // that keeps one evaluates the text again at every run, and the engine
    // then sets up nothing of it.
    (function () {
        var FIELD_TAGS = styles.fieldTags;
        var viewportOf = styles.viewportOf;
        var isOwn = styles.isOwn;
        var isOnTop = styles.isOnTop;
        var overlaps = styles.overlaps;
        var shownBox = styles.shownBox;

        // What the program answers of an element at a rectangle of the window.
        var SHOWS = 1;
        // It paints there, under something else.
        var COVERED = 0;
        // It paints nothing there that a member could tell from what lies
        // behind it.
        var NOTHING = -1;
        // Not judged (no run under way, no part in the window, the program
        // cannot tell): what shows of it is left to the style checks.
        var UNKNOWN = 2;
        // Where, from the top of the window, a part is brought to be asked
        // about: a quarter down (fields come in reading order: most of those
        // after it come in with it), then, where something covered it, the
        // middle and three quarters down (a banner fixed in the window hides
        // nothing a member can scroll out from under it).
        var PLACES = [0.25, 0.5, 0.75];
        // How far a box drawn around a field may reach beyond it, each side.
        var FRAME_MARGIN = 12;

        // The program judges paint in this document only: another window's
        // fields are left to the style checks.
        function paintHost(win) {
            return win === window ? B : null;
        }

        // Asks the program, at what shows of an element, whether what the
        // element paints is what a member sees there. A part out of the window
        // (or out of what a box that scrolls shows) is brought in by scrolling
        // those boxes and the window, as a member would; putBack() returns each
        // where it was before the script ends, so that nothing is painted
        // meanwhile.
        function paintProbe(win) {
            var doc = win.document;
            var host = paintHost(win);
            var own = host;
            var scrolled = B.list();
            var boxesMoved = false;
            // Where the window was, and is.
            var originLeft = win.pageXOffset;
            var originTop = win.pageYOffset;
            var windowLeft = originLeft;
            var windowTop = originTop;
            var viewport = null;
            // The point locate() found, in the window's coordinates.
            var atX = 0;
            var atY = 0;

            function scrollWindow(left, top) {
                if (own)
                    own.scrollTo(left, top);
                else
                    win.scrollTo(left, top);
            }

            // Remembers where a target was before its first scroll.
            function remember(target, left, top) {
                for (var i = 0; i < scrolled.length; ++i) {
                    if (scrolled[i].target === target)
                        return;
                }
                B.add(scrolled, { target: target, left: left, top: top });
            }

            // How far to scroll along one axis so that a point at "at" from the
            // start of a span "size" long comes "place" of the span from its
            // start; 0 when it is in already and need not move.
            function shift(at, size, place, move) {
                return !move && at >= 0 && at < size ? 0 : at - size * place;
            }

            // Scrolls one box that scrolls the element so that the point shows
            // in it; false when it did not move (it cannot scroll further).
            function bringIntoBox(box) {
                var outer = box.getBoundingClientRect();
                var across = shift(atX - outer.left - box.clientLeft, box.clientWidth, PLACES[0], false);
                var down = shift(atY - outer.top - box.clientTop, box.clientHeight, PLACES[0], false);
                if (!across && !down)
                    return false;
                var left = box.scrollLeft;
                var top = box.scrollTop;
                box.scrollLeft = left + across;
                box.scrollTop = top + down;
                if (box.scrollLeft === left && box.scrollTop === top)
                    return false;
                remember(box, left, top);
                return true;
            }

            function bringIntoWindow(place, move) {
                var across = shift(atX, viewport.width, PLACES[0], false);
                var down = shift(atY, viewport.height, place, move);
                if (!across && !down)
                    return false;
                scrollWindow(windowLeft + across, windowTop + down);
                var left = win.pageXOffset;
                var top = win.pageYOffset;
                if (left === windowLeft && top === windowTop)
                    return false;
                remember(doc, windowLeft, windowTop);
                windowLeft = left;
                windowTop = top;
                return true;
            }

            // Sets the point of the part at x, y of its width and height where
            // its element lies now: as the clipping pass measured it, moved by
            // what the window scrolled since unless it stays in the window
            // (fixed, sticky); measured again once a box that scrolls moved.
            function locate(part, x, y) {
                var left = part.rect.left + originLeft - windowLeft;
                var top = part.rect.top + originTop - windowTop;
                if (scrolled.length && (boxesMoved || part.pinned)) {
                    var rect = part.node.getBoundingClientRect();
                    left = rect.left;
                    top = rect.top;
                }
                atX = left + part.left + x * part.width;
                atY = top + part.top + y * part.height;
            }

            // Brings the middle of the part into the window (the boxes that
            // scroll it first, the innermost first), at that place down the
            // window; false when it cannot be brought there.
            function placeOf(part, place, move) {
                locate(part, 0.5, 0.5);
                for (var i = 0; i < part.scrollers.length; ++i) {
                    if (bringIntoBox(part.scrollers[i].node)) {
                        boxesMoved = true;
                        locate(part, 0.5, 0.5);
                    }
                }
                if (!bringIntoWindow(place, move) && move)
                    return false;
                locate(part, 0.5, 0.5);
                return atX >= 0 && atX < viewport.width && atY >= 0 && atY < viewport.height;
            }

            // Another field that the engine finds on top in the middle of the
            // part: a field laid over the one asked about may look just like it.
            function rivalOf(part, field, crowded) {
                var hit = crowded ? doc.elementFromPoint(atX, atY) : null;
                if (!hit || FIELD_TAGS[hit.tagName] !== true || isOwn(hit, part.node, field))
                    return part.node;
                return hit;
            }

            function ask(part, field, crowded) {
                var rival = rivalOf(part, field, crowded);
                locate(part, 0, 0);
                var answer = UNKNOWN;
                try {
                    answer = +host.paints(part.node, rival, atX, atY, part.width, part.height);
                } catch (error) {
                    // The program cannot answer (any more).
                }
                return answer === UNKNOWN ? hitVerdict(part, field) : answer;
            }

            // Where the program cannot judge what the part paints (a frame
            // lies on it, whose pixels are another document's), what the
            // engine finds on top of it tells whether something covers it.
            function hitVerdict(part, field) {
                var box = { left: atX, top: atY, right: atX + part.width, bottom: atY + part.height };
                var onTop = isOnTop(doc, box, part.node, field);
                return onTop === null ? UNKNOWN : onTop ? SHOWS : COVERED;
            }

            return {
                // What the part's element paints at the part, from the first
                // place down the window where it shows, or is not covered. A
                // crowded part lies where another field does.
                verdict: function (part, field, crowded) {
                    if (!host)
                        return UNKNOWN;
                    if (!viewport)
                        viewport = viewportOf(win);
                    // The engine paints only in a window that shows something.
                    if (viewport.width < 2 || viewport.height < 2)
                        return UNKNOWN;
                    var verdict = NOTHING;
                    for (var i = 0; i < PLACES.length; ++i) {
                        if (!placeOf(part, PLACES[i], i > 0))
                            return i ? verdict : UNKNOWN;
                        verdict = ask(part, field, crowded);
                        if (verdict !== COVERED || part.fixed)
                            return verdict;
                    }
                    return verdict;
                },
                // Every box and the window back where they were; the engine's
                // scroll events for them are not the member's.
                putBack: function () {
                    for (var i = scrolled.length - 1; i >= 0; --i) {
                        var entry = scrolled[i];
                        if (entry.target === doc)
                            scrollWindow(entry.left, entry.top);
                        else {
                            entry.target.scrollLeft = entry.left;
                            entry.target.scrollTop = entry.top;
                        }
                        if (own)
                            own.quietScroll(entry.target);
                    }
                    scrolled = B.list();
                    boxesMoved = false;
                    windowLeft = originLeft;
                    windowTop = originTop;
                }
            };
        }

        // Which parts lie, even in part, where another field's does (the
        // others' parts come along): only there may the engine find another
        // field on top. Parts in the order of their tops, each against those
        // that start before it ends.
        function crowding(parts, others) {
            var order = B.list();
            var crowded = B.list();
            for (var i = 0; i < parts.length; ++i) {
                crowded[i] = false;
                if (parts[i])
                    B.add(order, { at: i, box: shownBox(parts[i]) });
            }
            for (var m = 0; m < others.length; ++m)
                B.add(order, { at: -1, box: shownBox(others[m]) });
            function mark(at) {
                if (at >= 0)
                    crowded[at] = true;
            }

            B.sort(order, function (a, b) { return a.box.top - b.box.top; });
            for (var j = 0; j < order.length; ++j) {
                for (var k = j + 1; k < order.length && order[k].box.top < order[j].box.bottom; ++k) {
                    if (overlaps(order[j].box, order[k].box)) {
                        mark(order[j].at);
                        mark(order[k].at);
                    }
                }
            }
            return crowded;
        }

        B.keep(LIBRARY, B.freeze(B.record({
            library: LIBRARY,
            SHOWS: SHOWS,
            COVERED: COVERED,
            NOTHING: NOTHING,
            UNKNOWN: UNKNOWN,
            FRAME_MARGIN: FRAME_MARGIN,
            probe: paintProbe,
            crowding: crowding
        })));
    })();
})(window);
