// Runs before the program. The save store's folder (/libsdl, where SDL puts the program's
// preferences folder) lives in the browser's IndexedDB: it is read in before main starts,
// written out after every save (the program calls Module.wugoSyncOut) and whenever the page is
// hidden, so closing the tab loses nothing that was saved.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/libsdl');
  FS.mount(IDBFS, {}, '/libsdl');
  addRunDependency('wugo-save');
  FS.syncfs(true, function (err) {
    if (err) console.error('save: cannot read the browser storage:', err);
    removeRunDependency('wugo-save');
  });
});

(function () {
  var busy = false;
  var again = false;
  // Completed copies to the browser storage; a test waits for it to grow after a save.
  Module.wugoSyncs = 0;
  Module.wugoSyncOut = function () {
    if (busy) {
      // One copy at a time; the one after it takes every change made meanwhile.
      again = true;
      return;
    }
    busy = true;
    FS.syncfs(false, function (err) {
      busy = false;
      if (err) console.error('save: cannot write the browser storage:', err);
      else Module.wugoSyncs++;
      if (again) {
        again = false;
        Module.wugoSyncOut();
      }
    });
  };
  Module.wugoSyncPending = function () { return busy || again; };
  function hidden() {
    if (runtimeInitialized) Module.wugoSyncOut();
  }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') hidden();
  });
  window.addEventListener('pagehide', hidden);

  // What the program reports (see engine/app/WebPage.h): the last 1000 lines, and the answers
  // of a question.
  var collecting = null;
  Module.wugoEvents = [];
  Module.wugoLine = function (line) {
    if (collecting) collecting.push(line);
    Module.wugoEvents.push(line);
    if (Module.wugoEvents.length > 1000) Module.wugoEvents.shift();
    // The game's log on the console; a line for every sound would bury it.
    if (line.indexOf('"ev":"sound"') < 0) console.log(line);
  };
  // A read-only question to the game ("state", "tree NAME", "point NAME"): its answer lines as
  // objects; throws with the reason when the game cannot answer.
  Module.wugoQuery = function (line) {
    collecting = [];
    var why;
    try {
      why = Module.ccall('wugo_query', 'string', ['string'], [line]);
    } finally {
      var lines = collecting;
      collecting = null;
    }
    if (why) throw new Error(line + ': ' + why);
    return lines.map(function (l) { return JSON.parse(l); });
  };
})();
