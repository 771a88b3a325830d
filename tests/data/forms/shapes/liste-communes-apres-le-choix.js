// The address service of the pages whose commune list the page fills anew
// after the member's choice. The list (id "ville") is filled 250 ms after a
// whole postal code (id "cp") is typed; the first time a commune is chosen,
// the page asks again: half a second later the list says "Chargement…",
// half a second after that it holds the communes again, none chosen, as
// many times as asked. "loading" is how the list says it: "emptied" (a lone
// option, value ""), "shut" (that option disabled and selected), "replaced"
// (a new list of the same name in its place). The page then puts
// data-settled on its root element.
function refillAfterChoice(loading, times) {
  var communes = { '69001': ['Lyon', 'Villeurbanne'], '75001': ['Paris'] };
  var list = document.getElementById('ville');
  var asked = false;

  function show(code) {
    var html = '<option value="">Choisissez votre commune</option>';
    (communes[code] || []).forEach(function (name) {
      html += '<option value="' + name + '">' + name + '</option>';
    });
    list.innerHTML = html;
  }

  function load() {
    var option = loading === 'shut' ? '<option value="" disabled selected>Chargement…</option>'
                                    : '<option value="">Chargement…</option>';
    if (loading === 'replaced') {
      var fresh = list.cloneNode(false);
      list.parentNode.replaceChild(fresh, list);
      list = fresh;
    }
    list.innerHTML = option;
  }

  function askAgain(code, left) {
    setTimeout(load, 500);
    setTimeout(function () {
      show(code);
      if (left > 1)
        askAgain(code, left - 1);
      else
        document.documentElement.setAttribute('data-settled', '');
    }, 1000);
  }

  document.getElementById('cp').addEventListener('input', function () {
    var code = this.value;
    if (/^\d{5}$/.test(code))
      setTimeout(function () { show(code); }, 250);
  });
  document.addEventListener('change', function (event) {
    if (event.target.name !== 'ville' || asked)
      return;
    asked = true;
    askAgain(document.getElementById('cp').value, times);
  });
}
