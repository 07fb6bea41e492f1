# The expected run times of the longest tests (seconds, of a whole run of the test suite in the
# sanitizer build), read by CTest when it starts (cmake/OrmexTestBatches.cmake). Each test
# named here runs as a CTest test of its own with this COST, the other tests of its suite
# together; CTest starts the tests of largest COST first. Without it (a clean build folder
# has no Testing/Temporary/CTestCostData.txt) it would start them in the order they were
# declared, and a long test started last keeps one core busy alone at the end of the run.
# Once CTest has timed a run, its own figures take over. A test named here that does not
# exist is passed over. This file names the GoogleTest cases (a parameterised case by its
# name as listed, without the "  # GetParam() = ..." after it); the tests of add_test get
# their COST where they are added. The figures only order the tests: they need not be exact,
# only keep the long ones ahead (docs/performance.md, The test command).
set(ormex_test_costs
  CloseContacts.AnAntibodyLoopThroughTheSheetIsRebuiltLonger 60
  LoopEnergyTest.TheFirstLineOfARankedListIsTheLoopOfLowestEnergy 33
  LoopBenchmarkTest.FortyLoopsRebuiltFromTheDatabaseAndSystematically 31
  ModellingPairs.ModelsLieOnTheirTargets 30
  FuzzTest.MutatedScriptsNeverCrash 25
  TiledJobQuit.TheCoulombPotentialOfALargeEntryStops 25
  Taxonomy.GeneratorReproducesTheCommittedFile 18
  CloseContacts.ABackboneContactIsRebuiltAsALoopAndTheInsertionBuilt 16
  LoopToolTest.AnchorsTwoApartAreRefusedAndThreeApartAccepted 16
  TiledJobQuit.TheEvaluationOfEveryPairStops 14
  TiledJobQuit.AMinimisationStopsInsideAStep 13
  Contour.RealMapsMatchScikitImageWithinOnePercent 13
  LoopEnergyTest.TheForceFieldColumnHoldsTheLoopsEnergyAndTheLayerStaysAsItWas 11
  LimitTest.EveryHydrogenOfALargeFileLoadsAndSavesBack 9
  LoopEnergyTest.AListOfALayerWithGroupsWithoutTopologyIsScoredWithOneAssembly 9
  Electrostatics.PoissonBoltzmannAgreesWithApbs 9
  DensityFit.ThreadingAPolyAlanineFragmentFindsItsTruePositionFirst 8
  Entries/SurfaceEntries.AreasAgreeWithIndependentPrograms/1ejg 8
  LimitTest.GroupCountStopsAtTheSixteenBitLimit 8
  RepackingTest.QuickFixAndAnnealingRecoverCrystalSideChains 7
  Electrostatics.EscapeStopsThePoissonBoltzmannRelaxation 7
  PdbReadingRulesTest.BondsBeyondTheCapOfAGroupAreLeftOutAndTheFileLoads 6
  TransferTest.CertificatesAreVerified 6
  HeadlessScript.TheModellingCommandsWithBadArgumentsStopTheJob 6
  TransferTest.LibcurlIsLoadedByTheFirstTransfer 5
  Accessibility.RealEntryAgreesWithDenseSampling 5
  SidechainOptTest.ColdAnnealingFindsTheLowestObjectiveOfThreeResidues 5
  ToolUndoTest.AcceptedMutationUndoesExactlyOnEveryResidueKind 5
  TransferTest.TooLargeSlowAndMemoryRepliesAreBounded 5
  DensityFit.SideChainsTurnedToAWrongRotamerReturnToTheCrystal 5
  FullDataTest.EveryEntryLoadsWithItsCounts 5
  ScriptShellTest.EscapeStopsALongCommand 5
  OwnFilesRun.APreferencesLinkToWhatIsNotTheProgramsToReplaceIsLeftAsItIs 5
  GrmTopol.GeneratorReproducesTheCommittedFiles 5
  RoundTripTest.SharedEntriesSaveTheSameTextTwice 5
  GrmParams.GeneratorReproducesTheCommittedFiles 4
  Prosite.GeneratorReproducesTheCommittedFile 4
  Crystsym.GeneratorReproducesTheCommittedFiles 4
  Scenes/PovRayTest.TheSceneRendersWithoutWarningsLikeTheOpenGLFrame/ribbon 4
  LongJobQuit.TheSurfaceOfALargeEntryStops 4
  Scenes/PovRayTest.TheSceneRendersWithoutWarningsLikeTheOpenGLFrame/labels 4
  Routes/EveryRoute.StopsAtItsBoundsSaysWhichAndKeepsNothing/Entrez_search 4
  ModellingServerTest.AnExpiredTokenIsRenewedOnce 4
  Matrix.GeneratorReproducesTheCommittedFiles 4
  ModellingServerTest.ACompoundIsMinimisedByTheServiceAndAppended 4
  Routes/EveryRoute.StopsAtItsBoundsSaysWhichAndKeepsNothing/density_map_request 4
  SocketProtocolTest.UnreachableServersFailWithTheirMessage 4
  ModellingServerTest.AMotifSearchIsSubmittedAndFollowed 4
  Routes/EveryRoute.StopsAtItsBoundsSaysWhichAndKeepsNothing/structure_archive 4
  ModellingServerTest.ARefusedPasswordIsForgotten 4
  Routes/EveryRoute.StopsAtItsBoundsSaysWhichAndKeepsNothing/sequence_database 4
  ModellingServerTest.TheLoginKeepsPasswordAndTokenInMemoryOnly 4
  Scenes/PovRayTest.TheSceneRendersWithoutWarningsLikeTheOpenGLFrame/balls 3
  ModellingServerTest.AModellingRequestAndItsResultInTheJobsLayer 3
  QuitSignalRun.ALongLoadStops 3
  Routes/EveryRoute.StopsAtItsBoundsSaysWhichAndKeepsNothing/download_server 3
  Scenes/PovRayTest.TheSceneRendersWithoutWarningsLikeTheOpenGLFrame/sticks 3
  ImportTest.SearchesOfTheSelectionNeedTenResidues 3
  ImportTest.ADensityMapJoinsTheMapTable 3
  SidechainEnergy.TheExhaustiveSearchEndsInTheCombinationOfLowestForceFieldEnergy 3
  ImportTest.ANucleotideSearchOpensATranslatedRawSequenceLayer 3
  Scenes/PovRayTest.TheSceneRendersWithoutWarningsLikeTheOpenGLFrame/surface 3
  ModellingServerTest.ATemplateSearchFinishesWhenTheServerSaysSo 3
  ModellingServerTest.APasswordGoesOnlyToAnEncryptedServer 3
  MagicFitTest.ALayerOfMoreThan32767ResiduesFitsAndCountsItsPairs 3
  Scenes/PovRayTest.TheSceneRendersWithoutWarningsLikeTheOpenGLFrame/spacefill 3
  ScriptStructureTest.ComputationsAndTheirWords 3
  ModellingServerTest.JobIdsThatCannotNameAFileAreNotFollowed 3
  Scenes/PovRayTest.TheSceneRendersWithoutWarningsLikeTheOpenGLFrame/lines 3
  ImportTest.AnAccessionOpensARawSequenceLayer 3
  SolidBatchTest.DistantShapesKeepTheirCoverageAndColour 3
  LoopToolTest.EitherOrderOfTheAnchorsGivesTheSameLoop 3
  LongJobQuit.AMotifSearchStops 3
  LongJobQuit.AMotifSetStopsAndLeavesNoFile 3
  ImportTest.WithoutADownloadServerEveryKindButTheLocalOnesAsksForOne 3
)
