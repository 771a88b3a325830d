/*
 * Fills this frame's forms from the program's rules, one field after the
 * other with a member's pauses, and tells the program how it ended:
 * 0 done, 1 interrupted, 2 out of time, 3 a rule that cannot be applied
 * (nothing filled when the rules themselves are wrong; otherwise every
 * other field was filled, and the message names those left to the member),
 * 4 a form that is not there, 5 a field that is not there (or is another).
 * Values are never logged nor reported.
 */
(function (window, document) {
    'use strict';

    var NAME = 'Tolvi.Autofill.lib.js';
    var VERSION = [1, 2, 0];
    var TAG = 'TolviAutofill';
    var RULE_TYPES = { regular: 1, boolean: 1, select: 1, javascript: 1, useless: 1, undetermined: 1 };
    var Status = { Done: 0, Interrupted: 1, TimedOut: 2, InvalidData: 3, FormNotFound: 4, FieldNotFound: 5 };
    var MAX_FIELD_NAME = 60;
    var NO_OPTION = 'no such option';
    // A list the page fills from the answer before it (the communes of a
    // postal code, asked of an address service) may still be empty, or say
    // "Chargement…", when its turn comes: the member waits for it, a few
    // seconds at most, and looks at it again and again meanwhile.
    var LIST_WAIT = 3000;
    var LIST_LOOK = 25;
    // The page may go on with a list after its choice (it asks its address
    // service again, empties the list to "Chargement…" and fills it anew,
    // the choice gone): the run ends only once every list chosen has kept
    // its choice this long, as a member who fills the rest of the form sees
    // the list change under the choice.
    var LIST_SETTLE = 1000;
    // What a run needs besides its pauses (typing, the page's handlers).
    var RUN_MARGIN = 1000;
    // A list that offered no answer when its rule was made gets the
    // member's code as it stands ("fr", "0" for Madame): its options are
    // read as the built-in analyser reads those of a list present at
    // detection, by its option words (BuiltinAnalyzer, here by code: a word
    // added there is added here) and by the number they are.
    var ANSWER_WORDS = {
        '0': ['mademoiselle', 'femelle', 'madame', 'femme', 'melle', 'mlle', 'mme', 'mm', 'f'],
        '1': ['monsieur', 'homme', 'male', 'mr', 'm', 'h'],
        '01': ['janvier', 'january', 'janv', 'jan'],
        '02': ['fevrier', 'f\u00e9vrier', 'february', 'fevr', 'f\u00e9vr', 'fev', 'f\u00e9v', 'feb'],
        '03': ['mars', 'march', 'mar'],
        '04': ['avril', 'april', 'avr', 'apr'],
        '05': ['mai', 'may'],
        '06': ['juin', 'june', 'jun'],
        '07': ['juillet', 'juill', 'juil', 'july', 'jui', 'jul'],
        '08': ['aout', 'ao\u00fbt', 'august', 'ao\u00fb', 'aug'],
        '09': ['septembre', 'september', 'sept', 'sep'],
        '10': ['octobre', 'october', 'oct'],
        '11': ['novembre', 'november', 'nov'],
        '12': ['d\u00e9cembre', 'decembre', 'december', 'd\u00e9c', 'dec'],
        'be': ['belgique', 'belgium', 'belgie', 'belgi\u00eb', 'be'],
        'fr': ['france', 'frankrijk', 'fr'],
        'ca': ['canada', 'ca'],
        'ch': ['suisse', 'zwitsers', 'swiss', 'ch'],
        'lu': ['luxembourg', 'luxemburg', 'lux', 'lu']
    };

    // The model and the notifier the document keeps, and what tells
    // whether a value fits its field.
    var model = B.kept('TolviPageModel', 'TolviPageModel');
    var notifier = B.kept('TolviNotifier', 'TolviNotifier');
    var fitting = B.kept('TolviValueFit', 'TolviValueFit');

    // The instance before this one.
    var previous = B.kept(TAG, NAME);
    if (previous)
        previous.stop();

    // The program's lines drive the newest instance by its name.
    function install(instance) {
        B.keep(TAG, instance);
    }

    // The page was replaced since its detection: none of its forms is
    // known.
    if (!model || !notifier) {
        var nothing = function () {};
        install(B.record({
            library: NAME, newForm: nothing, addField: nothing, interrupt: nothing, enableErrorReporting: nothing,
            sendScriptVersion: nothing, stop: nothing,
            execute: function () {
                try {
                    window.TolviDetectorNotifier.simulationEnded(Status.FormNotFound,
                                                                 'The page changed since its detection.');
                } catch (error) {
                    // Nobody is listening any more.
                }
            }
        }));
        return;
    }

    var declaredForms = B.list();
    var invalidRule = '';
    var running = false;
    var timers = B.list();
    var skipped = B.list();
    // The lists chosen, each with the value chosen; whether they are
    // looked at again before the end.
    var chosen = B.list();
    var rechecking = false;
    // When the last list was chosen.
    var lastChoice = 0;
    var reporting = false;
    var frameIndex = 0;
    // When the run's own time limit strikes.
    var deadline = 0;
    // Whether the field before the current one changed.
    var changedBefore = false;

    function later(action, delay) {
        B.add(timers, window.setTimeout(action, B.max(0, delay | 0)));
    }

    function clearTimers() {
        for (var i = 0; i < timers.length; ++i)
            window.clearTimeout(timers[i]);
        timers = B.list();
    }

    function finish(code, message) {
        if (!running)
            return;
        running = false;
        clearTimers();
        notifier.simulationEnded(code, message);
    }

    // Made by the document as the engine's own, whatever the page made of
    // the constructors: bubbling and cancelable, as a member's would be.
    function newEvent(kind, type) {
        var event = B.createEvent(kind);
        event.initEvent(type, true, true);
        return event;
    }

    function dispatch(element, type) {
        element.dispatchEvent(newEvent('Event', type));
    }

    // This engine builds keyboard events without key codes; pages read them.
    function dispatchKey(element, type, character) {
        var code = B.charCodeAt(character, 0);
        var event = newEvent('KeyboardEvent', type);
        var keys = [['key', character], ['keyCode', code], ['which', code], ['charCode', type === 'keypress' ? code : 0]];
        for (var i = 0; i < keys.length; ++i) {
            try {
                B.defineProperty(event, keys[i][0], { value: keys[i][1] });
            } catch (error) {
                // The page still gets the event, without that member.
            }
        }
        element.dispatchEvent(event);
    }

    function isTypable(element) {
        if (element.tagName === 'TEXTAREA')
            return true;
        return element.tagName === 'INPUT' && model.fieldType(element) !== 'SUBMIT'
            && !B.test(/^(button|reset|file|radio|checkbox)$/i, '' + element.type);
    }

    function twoDigits(number) {
        return number.length === 1 ? '0' + number : number;
    }

    function isDateField(element) {
        return B.toLowerCase(model.attribute(element, 'type')) === 'date';
    }

    // A date field takes the date as the page sends it: "1990-05-17" for
    // the member's "17/5/1990".
    function dateValue(text) {
        var parts = B.split(text, '/');
        if (parts.length !== 3 || !B.test(/^\d{1,2}$/, parts[0]) || !B.test(/^\d{1,2}$/, parts[1])
            || !B.test(/^\d{4}$/, parts[2]))
            return text;
        return parts[2] + '-' + twoDigits(parts[1]) + '-' + twoDigits(parts[0]);
    }

    // A date field takes no partial text: it gets its whole value at once,
    // rewritten or not. A value that does not fit what the field says it
    // takes (TolviValueFit.js) is not typed at all: the field is named to
    // the member instead. A button (a field the page detected as one to
    // submit) takes no text and asks nothing of the member.
    function typeText(element, text, withEvents) {
        if (!isTypable(element))
            return '';
        var whole = isDateField(element);
        var wanted = whole ? dateValue(text) : text;
        var fit = fitting ? fitting.valueFor(element, wanted) : { value: wanted, refusal: '' };
        if (fit.refusal)
            return fit.refusal;
        var value = fit.value;
        if (!withEvents || whole) {
            element.value = value;
            if (withEvents) {
                dispatch(element, 'input');
                dispatch(element, 'change');
            }
        } else {
            element.value = '';
            for (var i = 0; i < value.length; ++i) {
                var character = B.charAt(value, i);
                dispatchKey(element, 'keydown', character);
                dispatchKey(element, 'keypress', character);
                element.value += character;
                dispatch(element, 'input');
                dispatchKey(element, 'keyup', character);
            }
            dispatch(element, 'change');
        }
        return value !== '' && element.value === '' ? 'the page emptied it' : '';
    }

    function optionWithValue(options, key) {
        for (var i = 0; i < options.length; ++i) {
            if (options[i].value === key)
                return i;
        }
        return -1;
    }

    // The option that reads as the member's code, or -1: its text one of
    // the code's words, or the code's number ("5" for "05"), marks and
    // blanks around it aside.
    function optionForCode(options, code) {
        var words = B.hasOwn(ANSWER_WORDS, code) ? ANSWER_WORDS[code] : [];
        for (var i = 0; i < options.length; ++i) {
            var text = B.trim(B.toLowerCase(B.replace('' + options[i].text, /[*.]/g, '')));
            if (B.indexIn(words, text) >= 0 || (B.test(/^\d+$/, text) && (text === code || '0' + text === code)))
                return i;
        }
        return -1;
    }

    // A list filled after its rule was made is chosen by the answer its
    // options read as, before the value the code may also be (a prompt
    // "0").
    function choose(element, step, withEvents) {
        var options = element.options;
        var key = step.value;
        var found = step.filledLater ? optionForCode(options, key) : -1;
        if (found < 0)
            found = optionWithValue(options, key);
        if (found < 0)
            return NO_OPTION;
        element.selectedIndex = found;
        if (withEvents) {
            dispatch(element, 'input');
            dispatch(element, 'change');
        }
        return element.selectedIndex === found ? '' : 'the page changed the choice';
    }

    function tick(element, value, withEvents) {
        var wanted = value === 'true';
        if (element.checked === wanted || (!wanted && element.type === 'radio'))
            return '';
        if (withEvents)
            element.click();
        else
            element.checked = wanted;
        return element.checked === wanted ? '' : 'the page refused the tick';
    }

    // Applies one rule; a text when it could not be applied.
    function apply(step) {
        var element = step.element;
        var withEvents = api.enableEventsGeneration !== false;
        switch (step.type) {
        case 'regular':
            return typeText(element, step.value, withEvents);
        case 'select':
            return choose(element, step, withEvents);
        case 'boolean':
            return tick(element, step.value, withEvents);
        case 'javascript':
            try {
                B.apply(new B.Function(step.value), element, []);
            } catch (error) {
                return 'script failed';
            }
            return '';
        default:
            return '';
        }
    }

    // How the member finds the field on the page: its label, else its
    // name, and its place.
    function describeStep(step) {
        var place = 'form #' + step.form + ', field #' + step.field;
        if (!step.element)
            return place;
        var labels = step.element.labels || [];
        var text = labels.length ? labels[0].textContent : model.attribute(step.element, 'placeholder');
        text = B.trim(B.replace('' + (text || step.element.name || ''), /\s+/g, ' '));
        return text ? '"' + B.slice(text, 0, MAX_FIELD_NAME) + '" (' + place + ')' : place;
    }

    function isApplied(step) {
        return step.type !== 'useless' && step.type !== 'undetermined';
    }

    // The lists whose choice the page undid since: emptied (a list whose
    // only options are prompts holds no choice), filled anew, or replaced
    // by a new list, which nobody chose.
    function lostChoices() {
        var lost = B.list();
        for (var i = 0; i < chosen.length; ++i) {
            var step = chosen[i];
            var list = current(step);
            if (step.chosen !== null && (list !== step.element || '' + list.value !== step.chosen))
                B.add(lost, step);
        }
        return lost;
    }

    // Every field that could be filled is; those that could not are named.
    // A list the page emptied after its choice is chosen again, once, as
    // the page fills it again; one still not holding its choice then is
    // named too. The run looks at the lists until the last choice has
    // settled, and no longer than its own time allows.
    function conclude() {
        var lost = lostChoices();
        if (!lost.length && B.now() < lastChoice + LIST_SETTLE && B.now() < deadline - RUN_MARGIN) {
            later(conclude, LIST_LOOK);
            return;
        }
        if (lost.length && !rechecking) {
            rechecking = true;
            run(lost, 0);
            return;
        }
        for (var j = 0; j < lost.length; ++j)
            B.add(skipped, describeStep(lost[j]) + ': the page emptied the list after its choice');
        if (!skipped.length) {
            finish(Status.Done, '');
            return;
        }
        var names = '';
        for (var i = 0; i < skipped.length; ++i)
            names += (i ? '; ' : '') + skipped[i];
        var message = 'Left to fill by hand: ' + names + '.';
        notifier.log(TAG, message, false);
        finish(Status.InvalidData, message);
    }

    function stateOf(element) {
        return '' + element.value + '\n' + element.checked + '\n' + element.selectedIndex;
    }

    function isInDocument(element) {
        var root = document.documentElement;
        return !!root && (element === root || root.contains(element));
    }

    // The page may have put another element in the field's place (a list
    // it built anew once filled): the member sees and fills that one.
    function current(step) {
        if (isInDocument(step.element))
            return step.element;
        var entry = model.forms(document)[step.form];
        var element = entry && entry.fields[step.field];
        return element && '' + (element.name || '') === step.variableName ? element : step.element;
    }

    // A list the page has not filled yet: shut, or offering at most one
    // answer besides its prompts ("Choisissez", "Chargement…").
    function isBeingFilled(list) {
        if (list.tagName !== 'SELECT')
            return false;
        return list.disabled || model.answersOf(list, 2) < 2;
    }

    function delaysOfStep(step) {
        var delays = step.delays;
        return delays.delayAfterFocus + delays.delayBeforeBlurring + delays.delayBeforeNextField;
    }

    // The wait takes none of the time that the fields after the list need
    // before the run's time limit: a list that never fills leaves them
    // filled all the same.
    function waitEnd(steps, at) {
        var rest = RUN_MARGIN + steps[at].delays.delayBeforeBlurring + steps[at].delays.delayBeforeNextField;
        for (var i = at + 1; i < steps.length; ++i) {
            if (isApplied(steps[i]))
                rest += delaysOfStep(steps[i]);
        }
        var end = B.now() + LIST_WAIT;
        return deadline - rest < end ? deadline - rest : end;
    }

    function focus(element) {
        if (api.enableFocusing !== false && typeof element.focus === 'function')
            element.focus();
    }

    function attempt(step) {
        try {
            return apply(step);
        } catch (error) {
            return 'the page refused it';
        }
    }

    function run(steps, at) {
        if (!running)
            return;
        while (at < steps.length && !isApplied(steps[at]))
            ++at;
        if (at >= steps.length) {
            conclude();
            return;
        }
        var step = steps[at];
        step.element = current(step);
        focus(step.element);
        later(function () { fill(steps, at); }, step.delays.delayAfterFocus);
    }

    // A list without the member's answer right after a field changed may be
    // one the page fills from that field.
    function fill(steps, at) {
        if (!running)
            return;
        var step = steps[at];
        var before = stateOf(step.element);
        var failure = attempt(step);
        if (failure === NO_OPTION && (changedBefore || rechecking)) {
            awaitList(steps, at, { before: before, start: B.now(), end: waitEnd(steps, at), looks: 0 }, failure);
            return;
        }
        leave(steps, at, before, failure);
    }

    // Over as soon as the answer is there (whatever the page then makes of
    // the choice), once the page filled the list without it, or at the end
    // of the wait.
    function awaitList(steps, at, wait, failure) {
        var step = steps[at];
        if (failure !== NO_OPTION || !isBeingFilled(step.element) || B.now() >= wait.end) {
            if (wait.looks && api.debug)
                notifier.log(TAG, 'Waited ' + (B.now() - wait.start) + ' ms for the list ' + describeStep(step) + '.', false);
            leave(steps, at, wait.before, failure);
            return;
        }
        ++wait.looks;
        later(function () {
            if (!running)
                return;
            var element = current(step);
            if (element !== step.element) {
                step.element = element;
                focus(element);
            }
            awaitList(steps, at, wait, attempt(step));
        }, LIST_LOOK);
    }

    function leave(steps, at, before, failure) {
        var step = steps[at];
        changedBefore = stateOf(step.element) !== before;
        if (failure)
            B.add(skipped, describeStep(step) + ': ' + failure);
        if (step.type === 'select')
            remember(step, failure);
        later(function () {
            if (!running)
                return;
            if (api.enableFocusing !== false && typeof step.element.blur === 'function')
                step.element.blur();
            later(function () { run(steps, at + 1); }, step.delays.delayBeforeNextField);
        }, step.delays.delayBeforeBlurring);
    }

    function remember(step, failure) {
        step.chosen = failure ? null : '' + step.element.value;
        if (!failure)
            lastChoice = B.now();
        if (B.indexIn(chosen, step) < 0)
            B.add(chosen, step);
    }

    // Every rule finds its element before anything is typed, so that a
    // page that changed is left as it was.
    function resolve() {
        var entries = model.forms(document);
        var steps = B.list();
        for (var i = 0; i < declaredForms.length; ++i) {
            var declared = declaredForms[i];
            var entry = entries[declared.form];
            if (!entry)
                return { code: Status.FormNotFound, message: 'Form #' + declared.form + ' not found.', steps: null };
            for (var j = 0; j < declared.rules.length; ++j) {
                var rule = declared.rules[j];
                var element = entry.fields[rule.field];
                // Every member a step has, from the start: a value is never
                // handed to a setter of the page's.
                var step = { form: declared.form, field: rule.field, variableName: rule.variableName, element: null,
                             type: rule.type, value: rule.value, delays: rule.delays, filledLater: false,
                             chosen: null };
                if (!element || '' + (element.name || '') !== rule.variableName)
                    return { code: Status.FieldNotFound, message: 'Field of ' + describeStep(step) + ' not found.',
                             steps: null };
                step.element = element;
                step.filledLater = element.tagName === 'SELECT' && model.answersOf(element, 1) === 0;
                B.add(steps, step);
            }
        }
        return { code: Status.Done, message: '', steps: steps };
    }

    function isIndex(value) {
        return typeof value === 'number' && value >= 0 && value % 1 === 0;
    }

    // The lines' own objects: only what they hold is read.
    function delaysOf(delays) {
        return {
            delayAfterFocus: B.own(delays, 'delayAfterFocus') | 0,
            delayBeforeBlurring: B.own(delays, 'delayBeforeBlurring') | 0,
            delayBeforeNextField: B.own(delays, 'delayBeforeNextField') | 0
        };
    }

    function onReportClick(event) {
        var place = model.locate(model.forms(document), event.target);
        if (!place)
            return;
        event.preventDefault();
        event.stopPropagation();
        notifier.report(frameIndex, place.form, place.field);
    }

    var api = B.record({
        library: NAME,
        debug: false,
        enableFocusing: true,
        enableEventsGeneration: true,
        automaticInterruptDelay: 15,
        newForm: function (frame, form, fieldsCount) {
            if (!isIndex(frame) || !isIndex(form) || !isIndex(fieldsCount)) {
                invalidRule = invalidRule || 'Invalid form declaration.';
                return;
            }
            frameIndex = frame;
            B.add(declaredForms, { form: form, rules: B.list() });
        },
        addField: function (field, value, delays) {
            var current = declaredForms[declaredForms.length - 1];
            var type = B.own(field, 'type');
            if (!current || !field || !B.hasOwn(RULE_TYPES, type) || !isIndex(B.own(field, 'fieldIndex'))
                || typeof value !== 'string') {
                invalidRule = invalidRule || 'Invalid rule after ' + declaredForms.length + ' form(s).';
                return;
            }
            B.add(current.rules, {
                type: type,
                field: B.own(field, 'fieldIndex'),
                variableName: '' + (B.own(field, 'variableName') || ''),
                value: value,
                delays: delaysOf(delays)
            });
        },
        execute: function () {
            if (running)
                return;
            running = true;
            skipped = B.list();
            chosen = B.list();
            rechecking = false;
            lastChoice = 0;
            changedBefore = false;
            notifier.simulationStarted();
            if (invalidRule) {
                finish(Status.InvalidData, invalidRule);
                return;
            }
            var resolved;
            try {
                resolved = resolve();
            } catch (error) {
                notifier.error(TAG, 'The page could not be read', error);
                finish(Status.FormNotFound, 'The page could not be read.');
                return;
            }
            if (!resolved.steps) {
                finish(resolved.code, resolved.message);
                return;
            }
            if (this.debug)
                notifier.log(TAG, resolved.steps.length + ' rule(s) to apply.', false);
            var limit = +this.automaticInterruptDelay * 1000;
            deadline = B.now() + limit;
            later(function () { finish(Status.TimedOut, 'Autofill timed out.'); }, limit);
            run(resolved.steps, 0);
        },
        // Nothing is typed once this returns.
        interrupt: function () {
            finish(Status.Interrupted, 'Interrupted.');
        },
        enableErrorReporting: function (enabled) {
            enabled = !!enabled;
            if (enabled === reporting)
                return;
            reporting = enabled;
            if (enabled)
                document.addEventListener('click', onReportClick, true);
            else
                document.removeEventListener('click', onReportClick, true);
        },
        sendScriptVersion: function () {
            notifier.sendScriptVersion(NAME, VERSION);
        },
        // A newer instance takes over the page: this one goes quiet.
        stop: function () {
            running = false;
            clearTimers();
            this.enableErrorReporting(false);
        }
    });

    install(api);
})(window, document);
