// Start of cascade.js: before main() runs, the data folder kept in IndexedDB is mounted at /data and read
// back, so the settings store opens with what the last visit saved. Without IndexedDB (a private window in
// some browsers) the game runs with a store that lasts as long as the page.
Module.preRun = Module.preRun || [];
Module.preRun.push(function() {
  FS.mkdir("/data");
  FS.mount(IDBFS, {}, "/data");
  addRunDependency("cascade-data");
  FS.syncfs(true, function(error) {
    if (error) console.warn("Cascade: the kept data could not be read back: " + error);
    removeRunDependency("cascade-data");
  });
});
