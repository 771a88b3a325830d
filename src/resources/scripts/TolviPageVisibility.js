/*
 * Whether a member could see each field of a document, for the detector:
 * what shows of it once every box that clips it cut it (the style checks,
 * TolviStyleChecks.js), then what the engine paints there, judged by the
 * program from the page as the engine renders it (TolviPaintJudgement.js).
 * The detector asks once the page shows its forms as it does for a member
 * (TolviSettleWait.js).
 *
 * The forms checker runs at every load of every frame without it: it comes
 * with the notifier, ahead of the detector.
 */
(function (window) {
    'use strict';

    var LIBRARY = 'TolviPageVisibility';
    var model = B.kept('TolviPageModel', 'TolviPageModel');
    var styles = B.kept('TolviStyleChecks', 'TolviStyleChecks');
    var paint = B.kept('TolviPaintJudgement', 'TolviPaintJudgement');
    var visibility = B.kept(LIBRARY, LIBRARY);
    if (!model || !styles || !paint || visibility)
        return;

    // What follows is made only where the document keeps none: a document
    // that keeps one evaluates the text again at every run, and the engine
    // then sets up nothing of it.
    (function () {
        var SHOWS = paint.SHOWS;
        var NOTHING = paint.NOTHING;
        var UNKNOWN = paint.UNKNOWN;
        var FRAME_MARGIN = paint.FRAME_MARGIN;
        var paintProbe = paint.probe;
        var crowding = paint.crowding;
        var clipping = styles.clipping;
        var styleReader = styles.styleReader;
        var labelsOf = styles.labelsOf;
        var overlaps = styles.overlaps;
        var shownBox = styles.shownBox;
        var namesTwins = styles.namesTwins;
        var fieldsOf = styles.fieldsOf;

        // Whether a member could see and reach each element: some of it shows
        // once every ancestor that clips has cut it, and what it paints there
        // is what the engine shows, not something laid over it nor nothing to
        // tell from what lies behind. What stands for a field counts as the
        // field: a radio button or a box the page hides behind its label (or
        // draws over) is seen where its label is, a field under its own floating
        // caption where the caption is, a field that paints nothing of its own
        // where the box drawn around it is. A checker serves one look at the
        // page as it lies: what it measured is kept.
        function checker(win) {
            win = win || window;
            var seenPart = clipping(win, styleReader(win));
            var probe = paintProbe(win);
            var measured = null;

            // A radio button, a box or a list the page hides behind its label
            // or its own drawing of it (styled boxes, a list widget over the
            // list) is seen where its label is.
            function showsThroughLabels(element) {
                var type = model.fieldType(element);
                return type === 'RADIO' || type === 'CHECKBOX' || type === 'SELECT';
            }

            function labelParts(element, over) {
                var parts = B.list();
                var labels = labelsOf(element);
                for (var i = 0; i < labels.length; ++i) {
                    var label = namesTwins(labels[i]) ? null : seenPart(labels[i]);
                    if (label && (!over || overlaps(shownBox(label), over)))
                        B.add(parts, label);
                }
                return parts;
            }

            // The box drawn around a field, close around it and holding no other
            // field: the field's own look when the field paints nothing.
            function frameOf(element) {
                var rect = element.getBoundingClientRect();
                for (var node = element.parentElement, up = 0; node && up < 3; node = node.parentElement, ++up) {
                    var box = node.getBoundingClientRect();
                    if (rect.left - box.left > FRAME_MARGIN || box.right - rect.right > FRAME_MARGIN
                        || rect.top - box.top > FRAME_MARGIN || box.bottom - rect.bottom > FRAME_MARGIN)
                        return null;
                    if (node.querySelectorAll('input, select, textarea, button').length === 1)
                        return seenPart(node);
                }
                return null;
            }

            // What the program judged to show, or, where it could not judge,
            // what the style checks found showing.
            function shows(verdict) {
                return verdict === SHOWS || verdict === UNKNOWN;
            }

            function showsThrough(element, parts) {
                for (var i = 0; i < parts.length; ++i) {
                    if (shows(probe.verdict(parts[i], element, true)))
                        return true;
                }
                return false;
            }

            function isSeen(element, own, crowded) {
                var verdict = own ? probe.verdict(own, element, crowded) : NOTHING;
                if (shows(verdict))
                    return true;
                // What stands for it is measured with the page as it lies.
                probe.putBack();
                if (showsThroughLabels(element))
                    return showsThrough(element, labelParts(element, null));
                if (!own)
                    return false;
                var parts = labelParts(element, shownBox(own));
                var frame = verdict === NOTHING ? frameOf(element) : null;
                if (frame)
                    B.add(parts, frame);
                return showsThrough(element, parts);
            }

            // What shows of each element, as the page lies before any scroll;
            // a look that measured them already is taken at its word.
            function partsOf(elements) {
                if (measured && measured.elements.length === elements.length) {
                    var same = true;
                    for (var k = 0; k < elements.length && same; ++k)
                        same = measured.elements[k] === elements[k];
                    if (same)
                        return measured.parts;
                }
                var parts = B.list();
                for (var i = 0; i < elements.length; ++i)
                    parts[i] = seenPart(elements[i]);
                return parts;
            }

            // What shows of the document's other fields, where the elements are
            // not all of them (the detector asks about all).
            function othersOf(elements) {
                if (measured && measured.elements.length === elements.length)
                    return B.list();
                var fields = fieldsOf(win.document);
                var others = B.list();
                if (fields.length === elements.length)
                    return others;
                for (var i = 0; i < fields.length; ++i) {
                    var part = B.indexIn(elements, fields[i]) < 0 ? seenPart(fields[i]) : null;
                    if (part)
                        B.add(others, part);
                }
                return others;
            }

            // Whether each element is seen, in one pass: what clips them is
            // measured for all first.
            function all(elements) {
                var parts = partsOf(elements);
                var crowded = crowding(parts, othersOf(elements));
                var seen = B.list();
                try {
                    for (var j = 0; j < elements.length; ++j)
                        seen[j] = isSeen(elements[j], parts[j], crowded[j]);
                } finally {
                    probe.putBack();
                }
                return seen;
            }

            var isVisible = function (element) {
                return all(B.list(element))[0];
            };
            B.put(isVisible, 'all', all);
            B.put(isVisible, 'seenPart', seenPart);
            B.put(isVisible, 'measured', function (elements, parts) {
                measured = { elements: elements, parts: parts };
            });
            return isVisible;
        }

        // The checker of the look that found the page settled, for the
        // detection that follows it at once.
        var settled = null;

        // The checker of a look that just found the page settled, else a new
        // one.
        function checkerFor(win) {
            win = win || window;
            return settled && settled.window === win ? settled.checker : checker(win);
        }

        // What the settle wait's last look measured serves the detection that
        // runs inside done().
        function withSettledLook(win, look, done) {
            settled = { window: win, checker: look };
            try {
                done();
            } finally {
                settled = null;
            }
        }

        B.keep(LIBRARY, B.freeze(B.record({
            library: LIBRARY,
            checker: checkerFor,
            newChecker: checker,
            withSettledLook: withSettledLook,
            shownBoxReader: styles.shownBoxReader
        })));
    })();
})(window);
